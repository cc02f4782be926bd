// Loaded into a real stationsetup process through QT_QPA_GENERIC_PLUGINS, so a test can run the
// program's own executable up to a modal box: every window that shows is printed on standard
// output ("class|title|text") and every modal box is answered with Escape, as a person who only
// closes it would.
#include "ModalAnswerer.h"

#include <QApplication>
#include <QGenericPlugin>
#include <QMessageBox>

#include <cstdio>

namespace {
class ShownWindows : public QObject
{
public:
    ShownWindows()
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                std::printf("%s|%s|%s\n", w->metaObject()->className(),
                            w->windowTitle().toUtf8().constData(),
                            box ? box->text().toUtf8().constData() : "");
                std::fflush(stdout);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ModalAnswerer m_answerer;
};
} // namespace

class BoxPrinterPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "BoxPrinterPlugin.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        // The application deletes the objects of its generic plugins itself: no parent.
        return new ShownWindows;
    }
};

#include "BoxPrinterPlugin.moc"

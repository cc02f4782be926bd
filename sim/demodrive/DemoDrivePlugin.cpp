#include "DemoDrive.h"

#include <QGenericPlugin>

// Loaded by Qt into a program when QT_QPA_GENERIC_PLUGINS names it: it plays the steps of
// $ZELKON_DEMO_DRIVE in that program.
class DemoDrivePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "demodrive.json")
public:
    QObject *create(const QString &name, const QString &) override
    {
        if (name.compare(QLatin1String("demodrive"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new DemoDriver(qEnvironmentVariable("ZELKON_DEMO_DRIVE"));
    }
};

#include "DemoDrivePlugin.moc"

#pragma once

#include <QImage>
#include <QString>

// One picture of a station type: the image and the size at which the map draws it.
class PrototipePicture
{
public:
    void Set_Image(const QImage &image) { m_image = image; }
    QImage &Get_Image() { return m_image; }
    const QImage &Get_Image() const { return m_image; }
    void Set_Width(qint32 width) { m_width = width; }
    qint32 Get_Width() const { return m_width; }
    void Set_Height(qint32 height) { m_height = height; }
    qint32 Get_Height() const { return m_height; }
    void Set_Caption(const QString &caption) { m_caption = caption; }
    QString Get_Caption() const { return m_caption; }

private:
    QImage m_image;
    qint32 m_width = 0;
    qint32 m_height = 0;
    QString m_caption;
};

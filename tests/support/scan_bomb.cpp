/*
 * Produces a progressive JPEG of a flat grey picture whose final scan segment is copied extraScans
 * more times before the end-of-image marker.
 */
#include "support/scan_bomb.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>

std::string scanBomb(int extraScans) {
    QImage image(1280, 1280, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const std::string jpeg = bytes.toStdString();
    const std::size_t end = jpeg.size() - 2;  // the end-of-image marker
    const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
    std::string bomb = jpeg.substr(0, end);
    // Each copy runs from where the last scan begins up to the end marker, and the end marker is
    // appended once after them.
    for (int i = 0; i < extraScans; ++i) bomb += jpeg.substr(lastScan, end - lastScan);
    return bomb + jpeg.substr(end);
}

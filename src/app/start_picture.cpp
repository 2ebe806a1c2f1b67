#include "app/start_picture.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

namespace lumaru {
namespace {

constexpr QSize kPictureSize(960, 498);

// The title, placed on the picture by the offset its file carries. Read as the PNG it is: left
// to tell the format itself, the reader loads every image plugin to ask it.
QImage ReadTitle() {
    QImageReader reader(QStringLiteral(":/assets/start-title.png"), "png");
    reader.setAutoDetectImageFormat(false);
    QImage title = reader.read();
    title.convertTo(QImage::Format_ARGB32_Premultiplied);  // the offset goes along
    return title;
}

}  // namespace

StartPicture::StartPicture(QLabel* box) : QObject(box) {
    box->installEventFilter(this);
}

void StartPicture::ShowOn(QLabel* box) {
    if (!box->findChild<StartPicture*>(QString(), Qt::FindDirectChildrenOnly)) {
        new StartPicture(box);
    }
    box->show();
    box->update();
}

bool StartPicture::eventFilter(QObject* watched, QEvent* event) {
    auto* box = static_cast<QLabel*>(watched);
    switch (event->type()) {
        case QEvent::Paint:
            Paint(box);
            return true;
        case QEvent::HideToParent:
            // Hidden by the program (the browser uncovered), not with its window: its pixels go
            // until it shows again.
            title_ = QImage();
            break;
        default:
            break;
    }
    return false;
}

void StartPicture::Paint(QLabel* box) {
    if (title_.isNull()) {
        title_ = ReadTitle();
    }
    QPainter painter(box);
    painter.scale(static_cast<double>(box->width()) / kPictureSize.width(),
                  static_cast<double>(box->height()) / kPictureSize.height());
    const QRect area(QPoint(0, 0), kPictureSize);
    // The spotlight falls off linearly to the dark ground within 1/1.8 of the picture's width
    // across and of its height down, so its rim is an ellipse as wide as the picture is.
    QRadialGradient light(QPointF(0.5, 0.35), 1 / 1.8);
    light.setCoordinateMode(QGradient::ObjectBoundingMode);
    light.setColorAt(0, QColor(88, 60, 126));
    light.setColorAt(1, QColor(18, 20, 36));
    painter.fillRect(area, light);
    painter.drawImage(title_.offset(), title_);
}

}  // namespace lumaru

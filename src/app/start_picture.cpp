#include "app/start_picture.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace lumaru {

QPicture StartPicture() {
    const QRect area(0, 0, 960, 498);
    QPicture picture;
    QPainter painter(&picture);
    // The spotlight falls off linearly to the dark ground within 1/1.8 of the picture's width
    // across and of its height down, so its rim is an ellipse as wide as the picture is.
    QRadialGradient light(QPointF(0.5, 0.35), 1 / 1.8);
    light.setCoordinateMode(QGradient::ObjectBoundingMode);
    light.setColorAt(0, QColor(88, 60, 126));
    light.setColorAt(1, QColor(18, 20, 36));
    painter.fillRect(area, light);
    // The title's place on the picture is the offset its file carries.
    const QImage title(QStringLiteral(":/assets/start-title.png"));
    painter.drawImage(title.offset(), title);
    painter.end();
    picture.setBoundingRect(area);
    return picture;
}

}  // namespace lumaru

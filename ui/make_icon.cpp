// Draws the program's icon, a small green worm, 32 x 32 with a transparent background.
// Its output is kept in the tree as ui/wormdance.png; run it again after changing the
// drawing:  cmake --build build --target wormdance-icon &&
//           QT_QPA_PLATFORM=offscreen build/ui/wormdance-icon ui/wormdance.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(5, 25);
    body.cubicTo(7, 15, 12, 13, 15, 19);
    body.cubicTo(18, 25, 22, 22, 23, 14);
    const QColor outline(0x1e, 0x5a, 0x14), green(0x4c, 0xc0, 0x30), light(0xa8, 0xf0, 0x70);
    p.setPen(QPen(outline, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(body);
    p.setPen(QPen(green, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(body);
    QPainterPath shine;
    shine.moveTo(6.5, 22);
    shine.cubicTo(8, 17, 11, 16, 13, 18);
    p.setPen(QPen(light, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(shine);
    // The head, with one eye looking ahead.
    p.setPen(QPen(outline, 1.5));
    p.setBrush(green);
    p.drawEllipse(QPointF(23.5, 11.5), 4.5, 4.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(25, 10.5), 1.8, 1.8);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(25.5, 10.5), 0.9, 0.9);
    p.end();
    return icon.save(argc > 1 ? argv[1] : "wormdance.png") ? 0 : 1;
}

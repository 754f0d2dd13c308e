// Draws the program's icon (a prompt chevron on a rounded square) as PNG files, one per size
// given on the command line: make_icons OUT_DIR 16 24 32 ... writes OUT_DIR/16.png and so on.
// A build tool: the icons are drawn, not shipped as art.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <string>

namespace {

QImage draw_icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);

  QPainterPath square;
  square.addRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
  p.fillPath(square, QColor(0x1f, 0x20, 0x26));

  QPen pen(QColor(0xf2, 0xa6, 0x5a), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath chevron;
  chevron.moveTo(17, 20);
  chevron.lineTo(30, 32);
  chevron.lineTo(17, 44);
  p.drawPath(chevron);
  p.drawLine(QPointF(35, 45), QPointF(47, 45));
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons OUT_DIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    const QString path = QString::fromLocal8Bit(argv[1]) + "/" + QString::number(size) + ".png";
    if (!draw_icon(size).save(path, "PNG")) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}

/*
 * Draws one texture centred in the widget, with a checkerboard behind it when alpha is shown. Two
 * converted copies of the image are kept, so toggling alpha only swaps which one is drawn. While
 * fitted, the zoom is recomputed from the widget size on every paint. Once the wheel or 1:1 sets
 * it, a stored factor is used instead. ImageRect derives the drawn rectangle from the zoom, and
 * both painting and the hover lookup use that rectangle.
 */
#include "app/TextureViewer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCheckerSquare = 8;
const QColor kCheckerLight(0xFF, 0xFF, 0xFF);
const QColor kCheckerDark(0xCC, 0xCC, 0xCC);
constexpr double kWheelStep = 1.25;
// Wheel zoom is held between 1/64 and 256.
constexpr double kMinZoom = 1.0 / 64;
constexpr double kMaxZoom = 256;

QPixmap Checkerboard()
{
    QPixmap tile(2 * kCheckerSquare, 2 * kCheckerSquare);
    tile.fill(kCheckerLight);
    QPainter painter(&tile);
    painter.fillRect(0, 0, kCheckerSquare, kCheckerSquare, kCheckerDark);
    painter.fillRect(kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerDark);
    return tile;
}

} // namespace

TextureViewer::TextureViewer(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(64, 64);
}

void TextureViewer::SetImage(const QImage &newImage)
{
    image = newImage.convertToFormat(QImage::Format_ARGB32);
    opaque = image.convertToFormat(QImage::Format_RGB32);
    message.clear();
    // A new image always starts fitted, and ZoomToFit also schedules the repaint.
    ZoomToFit();
}

void TextureViewer::SetMessage(const QString &newMessage)
{
    image = QImage();
    opaque = QImage();
    message = newMessage;
    update();
}

void TextureViewer::SetAlphaShown(bool shown)
{
    alphaShown = shown;
    update();
}

void TextureViewer::ZoomToFit()
{
    fitted = true;
    update();
}

void TextureViewer::ZoomOneToOne()
{
    fitted = false;
    zoom = 1.0;
    update();
}

double TextureViewer::FitZoom() const
{
    if (image.isNull())
        return 1.0;
    // The smaller ratio makes the whole texture fit: a 200×100 widget and a 64×64 texture give
    // 100/64 ≈ 1.56.
    return std::min(double(width()) / image.width(), double(height()) / image.height());
}

double TextureViewer::Zoom() const
{
    return fitted ? FitZoom() : zoom;
}

QRectF TextureViewer::ImageRect() const
{
    const QSizeF size(image.width() * Zoom(), image.height() * Zoom());
    // Centred: leftover space is split evenly on both sides, and the offset goes negative once the
    // image is larger than the widget.
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TextureViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (image.isNull()) {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message);
        return;
    }
    const QRectF target = ImageRect();
    if (alphaShown) {
        static const QPixmap checkerboard = Checkerboard();
        // Tiling from the image's top-left pins the checkerboard to the texture rather than to the
        // widget.
        painter.drawTiledPixmap(target, checkerboard, target.topLeft());
    }
    // Below 1:1 texels are averaged; above, each stays a sharp square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, Zoom() < 1.0);
    painter.drawImage(target, alphaShown ? image : opaque);
}

void TextureViewer::wheelEvent(QWheelEvent *event)
{
    if (image.isNull() || event->angleDelta().y() == 0)
        return;
    const double step = event->angleDelta().y() > 0 ? kWheelStep : 1 / kWheelStep;
    // Zoom() starts from the fitted factor when fitted, so the first wheel step continues from
    // what is on screen. For example, fitted at 2.0, one step up gives 2.5.
    zoom = std::clamp(Zoom() * step, kMinZoom, kMaxZoom);
    fitted = false;
    update();
    event->accept();
}

void TextureViewer::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF target = ImageRect();
    if (image.isNull() || !target.contains(event->pos())) {
        emit PixelHovered(-1, -1, 0);
        return;
    }
    // The min with the last column keeps a position on the rectangle's right or bottom edge inside
    // the image.
    const int x = std::min(image.width() - 1, int(std::floor((event->pos().x() - target.left()) / Zoom())));
    const int y = std::min(image.height() - 1, int(std::floor((event->pos().y() - target.top()) / Zoom())));
    emit PixelHovered(x, y, image.pixel(x, y));
}

void TextureViewer::leaveEvent(QEvent *)
{
    emit PixelHovered(-1, -1, 0);
}

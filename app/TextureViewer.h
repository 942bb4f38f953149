#pragma once

#include <QImage>
#include <QWidget>

// One texture drawn over a checkerboard: with its alpha (the checkerboard shows
// through) or without (its colours opaque), fitted to the widget, at 1:1 or at any
// zoom of the wheel; above 1:1 each texel is a sharp square. Instead of a picture
// it may show a sentence ("不支持预览").
class TextureViewer : public QWidget
{
    Q_OBJECT

public:
    explicit TextureViewer(QWidget *parent = nullptr);

    // RGBA pixels as a QImage (Format_RGBA8888); shown fitted to the widget.
    void SetImage(const QImage &image);
    void SetMessage(const QString &message);
    const QImage &Image() const { return image; }
    const QString &Message() const { return message; }

    void SetAlphaShown(bool shown);
    bool AlphaShown() const { return alphaShown; }
    void ZoomToFit();
    void ZoomOneToOne();
    // Texels per widget pixel's side: 1 at 1:1.
    double Zoom() const;
    // Where the texture is drawn, in widget coordinates.
    QRectF ImageRect() const;

    QSize sizeHint() const override { return {256, 256}; }

signals:
    // The texel under the mouse and its colour (non-premultiplied), or nothing (x < 0).
    void PixelHovered(int x, int y, QRgb rgba);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double FitZoom() const;

    QImage image;
    QImage opaque; // the image with every alpha 255
    QString message;
    bool alphaShown = true;
    bool fitted = true;
    double zoom = 1.0;
};

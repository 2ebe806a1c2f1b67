#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;

namespace lumaru {

// A quiet line over the bottom of a browser, as a browser's own status line: a text, and at most
// one button beside it. It keeps to its browser's bottom left corner as the browser changes size,
// and goes by itself after a while unless told to stay. Each text is told to screen readers as it
// shows.
class NoticeStrip final : public QFrame {
    Q_OBJECT

public:
    // Over `browser`, as its child; hidden until told something.
    explicit NoticeStrip(QWidget* browser);

    // Shows the text (and the button, when it has a caption) until `hideAfterMs` is over; 0 keeps
    // it until it is replaced or hidden.
    void Show(const QString& text, int hideAfterMs, const QString& button = {});
    QString Text() const;

signals:
    void ButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QLabel* text_;
    QPushButton* button_;
    QTimer* hide_;
};

}  // namespace lumaru

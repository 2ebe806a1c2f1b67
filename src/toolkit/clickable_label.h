#pragma once

#include <QLabel>

namespace lumaru {

// A label that acts: on the left button going down on it, or on Enter or Space while it has the
// focus. The program's links and the transparent labels that act as buttons. Once something
// listens to it, it is a link: Tab reaches it, and a screen reader knows it as a link it can
// activate.
class ClickableLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);

    // Whether something listens to Activated.
    bool IsLink() const { return link_; }
    // Acts as a click does.
    void Activate();

signals:
    void Activated();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool link_ = false;
};

}  // namespace lumaru

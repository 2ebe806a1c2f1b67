#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace lumaru {

// Where the keyboard is: a ring just outside the control that has the focus, drawn over its
// window, so that it stands on whatever surrounds the control rather than on the control's own
// face. A skin gives its colours: `lumaru--FocusRing { qproperty-ringColor: #...;
// qproperty-haloColor: #...; }`, a ring two pixels wide with a one-pixel halo outside it that
// keeps it apart from a backdrop of the ring's own darkness. A control that took the focus from a
// click shows no ring, as browsers do; the keyboard, a shortcut or the program's own setFocus
// show it. Every window of the program has one (its dialogs too), but not a page shown full
// screen.
class FocusRing final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor ringColor MEMBER ringColor_)
    Q_PROPERTY(QColor haloColor MEMBER haloColor_)

public:
    // Starts following the focus in every window, once; later calls do nothing.
    static void FollowTheFocus();
    // The ring of the window, or nullptr while none was shown there.
    static FocusRing* Of(const QWidget* window);
    // The control the ring is around, or nullptr while it is hidden.
    QWidget* Around() const { return isVisible() ? target_.data() : nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QWidget* window);

    void Follow(QWidget* control);
    void Watch(bool on);
    void Place();

    QPointer<QWidget> target_;
    QColor ringColor_ = Qt::black;
    QColor haloColor_ = Qt::white;
};

}  // namespace lumaru

#pragma once

#include <QImage>
#include <QObject>

class QEvent;
class QLabel;

namespace lumaru {

// The main window's start picture, drawn on its picture box: a dark cinema gradient with a soft
// spotlight towards the upper middle, and the product's name and how to begin over it. Only the
// title's letters are a picture (647 by 124), the rest is painted, so the box holds a third of a
// megabyte where the whole picture would take two; and it holds even that only while it shows.
class StartPicture final : public QObject {
    Q_OBJECT

public:
    // Shows the picture on the box, putting a painter on it the first time.
    static void ShowOn(QLabel* box);

    // Whether the title's pixels are held (while the box shows).
    bool HoldsTitle() const { return !title_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit StartPicture(QLabel* box);
    void Paint(QLabel* box);

    QImage title_;
};

}  // namespace lumaru

#include "toolkit/layout.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "toolkit/browser.h"
#include "toolkit/clickable_label.h"

namespace lumaru {
namespace {

QWidget* MakeControl(const ControlSpec& spec, QWidget* parent) {
    const QString caption = QString::fromUtf8(spec.caption);
    switch (spec.kind) {
        case ControlKind::Container: {
            auto* frame = new QFrame(parent);
            frame->setAutoFillBackground(true);
            return frame;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(caption, parent);
            button->setAutoDefault(true);  // Enter fires it while it has the focus
            return button;
        }
        case ControlKind::Label:
            return new QLabel(caption, parent);
        case ControlKind::TransparentLabel: {
            auto* label = new ClickableLabel(parent);
            label->setText(caption);
            label->setAttribute(Qt::WA_TranslucentBackground);
            label->setProperty("transparent", true);
            return label;
        }
        case ControlKind::Link: {
            auto* link = new ClickableLabel(parent);
            link->setText(caption);
            link->setProperty("link", true);
            return link;
        }
        case ControlKind::EditBox:
            return new QLineEdit(caption, parent);
        case ControlKind::MultiLineEdit:
            return new QPlainTextEdit(caption, parent);
        case ControlKind::ComboList:
            return new QComboBox(parent);
        case ControlKind::ComboEdit: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            return combo;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(caption, parent);
        case ControlKind::Picture: {
            auto* picture = new QLabel(parent);
            picture->setScaledContents(true);
            return picture;
        }
        case ControlKind::ReportList: {
            auto* list = new QTreeWidget(parent);
            list->setRootIsDecorated(false);
            list->setUniformRowHeights(true);
            list->header()->setStretchLastSection(false);
            return list;
        }
        case ControlKind::Browser:
            return new Browser(parent);
    }
    return nullptr;
}

// A label's text as the name of the box beside it: without the colons that lead to the box.
QString NameFromLabel(const QString& text) {
    QString name = SpokenText(text);
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name.trimmed();
}

void Name(QWidget* control, const QString& name) {
    control->setAccessibleName(name);
    // A selector's list and its typing field are spoken by the selector's name too.
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->view()->setAccessibleName(name);
        if (QLineEdit* field = combo->lineEdit()) {
            field->setAccessibleName(name);
        }
    }
}

}  // namespace

QString SpokenText(const QString& text) {
    return text.simplified();
}

void BuildLayout(QWidget* window, LayoutTable table) {
    for (const ControlSpec& spec : table.Rows()) {
        QWidget* parent = window;
        if (spec.parent) {
            parent = Control<QWidget>(window, spec.parent);
            Q_ASSERT_X(parent, "BuildLayout", "a container comes before its controls");
        }
        QWidget* control = MakeControl(spec, parent);
        control->setObjectName(QString::fromUtf8(spec.name));
        control->setGeometry(spec.left, spec.top, spec.width, spec.height);
        control->show();
    }
    // Names once every control is there: a label may stand after the box it names.
    for (const ControlSpec& spec : table.Rows()) {
        auto* control = Control<QWidget>(window, spec.name);
        if (spec.spoken.label) {
            auto* label = Control<QLabel>(window, spec.spoken.label);
            label->setBuddy(control);
            Name(control, NameFromLabel(label->text()));
        } else if (spec.spoken.words) {
            const QString words = QString::fromUtf8(spec.spoken.words);
            Name(control, words);
            // On this desktop a screen reader calls a selector by its chosen item and finds what
            // it is for in the label that names it: one out of sight says it.
            if (qobject_cast<QComboBox*>(control)) {
                auto* label = new QLabel(words, control->parentWidget());
                label->hide();
                label->setBuddy(control);
            }
        } else if (const QString caption = QString::fromUtf8(spec.caption);
                   SpokenText(caption) != caption) {
            Name(control, SpokenText(caption));
        }
    }
}

void OrderTabs(QWidget* window, std::initializer_list<const char*> names) {
    QList<QWidget*> order;
    for (const char* name : names) {
        auto* control = Control<QWidget>(window, name);
        if (!control) {
            continue;
        }
        if (control->metaObject() == &QFrame::staticMetaObject) {  // a container
            for (QObject* child : control->children()) {
                if (auto* widget = qobject_cast<QWidget*>(child)) {
                    order.append(widget);
                }
            }
        } else {
            order.append(control);
        }
    }
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace lumaru

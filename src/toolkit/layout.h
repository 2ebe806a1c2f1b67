#pragma once

#include <QWidget>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace lumaru {

enum class ControlKind {
    Container,         // QFrame
    Button,            // QPushButton
    Label,             // QLabel
    TransparentLabel,  // ClickableLabel without background
    Link,              // ClickableLabel drawn as a link
    EditBox,           // QLineEdit
    MultiLineEdit,     // QPlainTextEdit
    ComboList,         // QComboBox, drop-down list without typing
    ComboEdit,         // editable QComboBox
    CheckBox,          // QCheckBox
    Picture,           // QLabel holding a pixmap
    ReportList,        // QTreeWidget with a header and no root decoration
    Browser,           // Browser (a QWebEngineView)
};

// What a screen reader calls a control: words of its own, or the text of the label beside it (the
// layout name of that label), which then is the control's buddy.
struct Spoken {
    const char* words = nullptr;
    const char* label = nullptr;
};

constexpr Spoken Says(const char* words) {
    return {words, nullptr};
}

constexpr Spoken LabelledBy(const char* label) {
    return {nullptr, label};
}

// One row of a window's layout table. Positions inside a container are relative to it; the
// control's object name is its name in the table. A button, check box, label or link is spoken by
// its caption (without blanks around it); every other control, and one whose caption runs over
// several lines (letters one to a line, say), says in `spoken` what it is.
struct ControlSpec {
    const char* name;
    ControlKind kind;
    const char* parent;  // nullptr: the window itself
    int left;
    int top;
    int width;
    int height;
    const char* caption = "";
    Spoken spoken = {};
};

namespace layout_check {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

constexpr bool IsBlankText(const char* text) {
    for (; text && *text; ++text) {
        if (!IsBlank(*text)) {
            return false;
        }
    }
    return true;
}

constexpr bool SpokenByCaption(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::Label ||
           kind == ControlKind::TransparentLabel || kind == ControlKind::Link ||
           kind == ControlKind::CheckBox;
}

constexpr bool RunsOverLines(const char* text) {
    for (; text && *text; ++text) {
        if (*text == '\n') {
            return true;
        }
    }
    return false;
}

constexpr bool IsLabel(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::TransparentLabel;
}

}  // namespace layout_check

// A window's layout table, checked as the program is compiled: a table with a control that no
// screen reader could name, or named by a label that is not in it, does not compile.
class LayoutTable {
public:
    template <std::size_t N>
    consteval LayoutTable(const ControlSpec (&rows)[N]) : rows_(rows) {
        using namespace layout_check;
        for (const ControlSpec& row : rows) {
            const Spoken& spoken = row.spoken;
            if (spoken.label) {
                bool found = false;
                for (const ControlSpec& label : rows) {
                    found = found || (std::string_view(label.name) == spoken.label &&
                                      IsLabel(label.kind) && !IsBlankText(label.caption));
                }
                if (!found) {
                    throw "LabelledBy names no label with a caption in this table";
                }
            } else if (spoken.words) {
                const std::string_view words(spoken.words);
                if (words.empty() || IsBlank(words.front()) || IsBlank(words.back())) {
                    throw "Says needs words without blanks around them";
                }
            } else if (!SpokenByCaption(row.kind) || IsBlankText(row.caption) ||
                       RunsOverLines(row.caption)) {
                throw "a control of this table has nothing a screen reader could call it by: "
                      "give it Says(...) or LabelledBy(...)";
            }
        }
    }

    std::span<const ControlSpec> Rows() const { return rows_; }

private:
    std::span<const ControlSpec> rows_;
};

// Creates the controls of a layout table on a window, in table order (later rows lie above
// earlier ones), each with its spoken name; Tab goes through them in table order. A button fires
// with Enter as with Space.
void BuildLayout(QWidget* window, LayoutTable table);

// Tab goes through these controls in this order; a container stands for its controls.
void OrderTabs(QWidget* window, std::initializer_list<const char*> names);

// The text as a screen reader should say it: without blanks around it and with every run of blanks
// and line breaks inside it as one blank.
QString SpokenText(const QString& text);

// The control of the window with that layout name.
template <typename T>
T* Control(const QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromUtf8(name));
}

}  // namespace lumaru

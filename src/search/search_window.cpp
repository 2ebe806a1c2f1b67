#include "search/search_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/endpoints.h"
#include "common/shared_state.h"
#include "common/worker.h"
#include "playback/route_selector.h"
#include "playback/route_table.h"
#include "toolkit/desktop.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/list_proxy.h"
#include "toolkit/main_window_seam.h"
#include "toolkit/report_list.h"

namespace lumaru {
namespace {

// The route selector stands 24 pixels high, in line with the buttons; its list drops below.
constexpr ControlSpec kSearchLayout[] = {
    {"按钮3", ControlKind::Button, nullptr, 0, 8, 40, 24, "说明"},
    {"组合框1", ControlKind::ComboList, nullptr, 56, 8, 80, 24, "", Says("播放线路")},
    {"透明标签1", ControlKind::TransparentLabel, nullptr, 136, 8, 56, 24, "视频名字："},
    {"编辑框1", ControlKind::EditBox, nullptr, 192, 8, 104, 24, "", LabelledBy("透明标签1")},
    {"按钮1", ControlKind::Button, nullptr, 304, 8, 72, 24, "电视剧搜索"},
    {"按钮2", ControlKind::Button, nullptr, 384, 8, 64, 24, "电影搜索"},
    {"按钮4", ControlKind::Button, nullptr, 456, 8, 48, 24, "删重复"},
    {"超级列表框1", ControlKind::ReportList, nullptr, 8, 40, 496, 416, "", Says("搜索结果")},
};

constexpr ListColumn kColumns[] = {
    {"序号", 50},
    {"集数", 80},
    {"播放地址", 270},
    {"电影名称", 100},
};

const char* const kHelpText =
    "输入视频名字点搜索，自己区分电影，电视剧，然后看播放地址属于那个平台线路选择那个线路然后双击"
    "地址";

// The platforms' own routes (iQiyi, Tencent, Mango, LeTV, Youku) play a found address; the
// general routes do not.
constexpr int kLastPlatformRoute = 4;

}  // namespace

SearchWindow::SearchWindow() {
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("视频搜索"));  // no caption, but a screen reader needs a name
    BuildLayout(this, kSearchLayout);
    SetOuterGeometry(50, 50, 518, 490);
    FillRouteSelector(Control<QComboBox>(this, "组合框1"));

    QTreeWidget* list = List();
    SetListColumns(list, kColumns);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click plays also where no row lies (the route prefix alone).
    OnListActivated(list, [this] { PlaySelectedRow(); });

    connect(Control<QPushButton>(this, "按钮1"), &QPushButton::clicked, this,
            [this] { StartSearch(SearchKind::Series); });
    connect(Control<QPushButton>(this, "按钮2"), &QPushButton::clicked, this,
            [this] { StartSearch(SearchKind::Movies); });
    connect(Control<QPushButton>(this, "按钮4"), &QPushButton::clicked, this,
            &SearchWindow::StartDuplicateRemoval);
    connect(Control<QPushButton>(this, "按钮3"), &QPushButton::clicked, this,
            [] { ShowMessage(QString::fromUtf8(kHelpText), kButtonsOk); });
}

QTreeWidget* SearchWindow::List() const {
    return Control<QTreeWidget>(this, "超级列表框1");
}

void SearchWindow::AboutToBeDestroyed() {
    // Stops the search or duplicate removal still running and waits for it; its list operations
    // still queued find the list gone and do nothing.
    State().searchWorker.reset();
}

void SearchWindow::StartSearch(SearchKind kind) {
    // The title is taken once, as typed when the button was clicked, for every row.
    RestartWorker(
        State().searchWorker,
        [kind, list = ListProxy(List()), base = CurrentEndpoints().videoSearchBase,
         title = ToGbk(Control<QLineEdit>(this, "编辑框1")->text())](std::stop_token stop) mutable {
            if (kind == SearchKind::Series) {
                SearchSeries(list, base, title, stop);
            } else {
                SearchMovies(list, base, title, stop);
            }
        });
}

void SearchWindow::StartDuplicateRemoval() {
    // In the search's slot: a search still running is stopped first, so the scan reads a list
    // nobody else changes until its deletion is done.
    RestartWorker(State().searchWorker, [list = ListProxy(List())](std::stop_token stop) mutable {
        RemoveDuplicateRows(list, stop);
    });
}

void SearchWindow::PlaySelectedRow() {
    const int route = Control<QComboBox>(this, "组合框1")->currentIndex();
    if (route < 0 || route > kLastPlatformRoute) {
        return;
    }
    const QString address = SelectedRowText(List(), kSearchColumnPlayAddress);
    SendMainBrowserTo(FromGbk(ComposeRouteAddress(PlayingRoutes(), route, ToGbk(address))));
}

}  // namespace lumaru

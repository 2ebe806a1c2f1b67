#include "catalogue/catalogue_window.h"

#include <QPushButton>
#include <QTreeWidget>

#include "catalogue/category_scraper.h"
#include "catalogue/category_table.h"
#include "common/endpoints.h"
#include "common/shared_state.h"
#include "playback/route_table.h"
#include "text/text_encodings.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/list_proxy.h"
#include "toolkit/main_window_seam.h"
#include "toolkit/report_list.h"

namespace lumaru {
namespace {

constexpr ControlSpec kCatalogueLayout[] = {
    {"按钮2", ControlKind::Button, nullptr, 16, 8, 88, 32, "最新"},
    {"按钮1", ControlKind::Button, nullptr, 16, 48, 88, 32, "动作"},
    {"按钮4", ControlKind::Button, nullptr, 16, 88, 88, 32, "喜剧"},
    {"按钮5", ControlKind::Button, nullptr, 16, 128, 88, 32, "爱情"},
    {"按钮6", ControlKind::Button, nullptr, 16, 168, 88, 32, "科幻"},
    {"按钮7", ControlKind::Button, nullptr, 16, 208, 88, 32, "恐怖"},
    {"按钮8", ControlKind::Button, nullptr, 16, 248, 88, 32, "战争"},
    {"按钮9", ControlKind::Button, nullptr, 16, 288, 88, 32, "剧情"},
    {"按钮10", ControlKind::Button, nullptr, 16, 328, 88, 32, "微电影"},
    {"按钮11", ControlKind::Button, nullptr, 16, 368, 88, 32, "少儿不宜1"},
    {"按钮3", ControlKind::Button, nullptr, 16, 408, 88, 32, "少儿不宜2"},
    {"超级列表框1", ControlKind::ReportList, nullptr, 120, 8, 368, 440, "", Says("影片")},
};

constexpr ListColumn kColumns[] = {
    {"ID", 50}, {"类型", 60}, {"网址", 0}, {"电影名称", 150}, {"C值", 0}, {"地区", 100},
};

constexpr int kPlayAddressColumn = 4;

QTreeWidget* FilmList(const QWidget* window) {
    return Control<QTreeWidget>(window, "超级列表框1");
}

}  // namespace

CatalogueWindow::CatalogueWindow() {
    setWindowTitle(QStringLiteral("Lumaru爱奇艺解析"));
    BuildLayout(this, kCatalogueLayout);
    SetOuterGeometry(50, 50, 502, 485);
    SetListColumns(FilmList(this), kColumns);

    for (const CategoryRow& category : kCategoryTable) {
        connect(Control<QPushButton>(this, category.button), &QPushButton::clicked, this,
                [this, &category] { LoadCategory(category); });
    }
    OnListActivated(FilmList(this), [this] { PlaySelectedFilm(); });
}

void CatalogueWindow::LoadCategory(const CategoryRow& category) {
    const Endpoints& endpoints = CurrentEndpoints();
    Worker::Routine routine;
    if (category.path) {
        routine = [list = ListProxy(FilmList(this)), base = endpoints.resourceSiteBase,
                   label = Utf8ToAnsi(category.label),
                   path = std::string(category.path)](std::stop_token stop) mutable {
            ScrapeCategory(base, label, path, list, stop);
        };
    } else {
        routine = [list = ListProxy(FilmList(this)), address = endpoints.blogListAddress](
                      std::stop_token stop) mutable { ScrapeBlogList(address, list, stop); };
    }
    RestartWorker(State().catalogueWorker, std::move(routine));
}

void CatalogueWindow::PlaySelectedFilm() {
    const std::string playAddress = ToGbk(SelectedRowText(FilmList(this), kPlayAddressColumn));
    SendMainBrowserTo(FromGbk(ComposeRouteAddress(PlayingRoutes(), kCatalogueRoute, playAddress)));
}

void CatalogueWindow::AboutToBeDestroyed() {
    // Stops the run and every page read in flight; the rows go with the window.
    State().catalogueWorker.reset();
}

}  // namespace lumaru

#include "blocking/list_problem_text.h"

#include <QLocale>

namespace lumaru {
namespace {

QString MiB(std::size_t bytes) {
    return QString::number(static_cast<qulonglong>(bytes >> 20));
}

QString DescribeText(const ListCheck& check, const ListLimits& limits) {
    switch (check.fault) {
        case ListFault::kNone:
            return {};
        case ListFault::kEmpty:
            return QStringLiteral("收到的内容是空的");
        case ListFault::kTooLarge:
            return QStringLiteral("列表超过 %1 MiB 的上限").arg(MiB(limits.maxBytes));
        case ListFault::kHtml:
            return QStringLiteral("收到的是网页而不是过滤规则（可能需要先登录网络）");
        case ListFault::kCharset:
            return QStringLiteral("列表的编码是 %1，只接受 UTF-8")
                .arg(QString::fromStdString(check.detail).toUpper());
        case ListFault::kNotUtf8:
            return QStringLiteral("列表不是 UTF-8 编码（可能是 GBK）");
        case ListFault::kNoHeader:
            return QStringLiteral("不像过滤规则列表：没有列表头，也没有“! Title:”");
        case ListFault::kNotRules:
            return QStringLiteral("不像过滤规则列表：内容读不成规则");
        case ListFault::kTooManyRules:
            return QStringLiteral("列表有 %1 条规则，超过每个列表 %2 条的上限")
                .arg(CountText(check.count), CountText(limits.maxRules));
        case ListFault::kShrunk:
            return QStringLiteral(
                       "列表只有 %1 条规则，不到现用副本 %2 条的一半，可能不完整"
                       "（再次收到同样的列表，或点“立即更新”时采用）")
                .arg(CountText(check.count), CountText(check.previous));
        case ListFault::kOlder:
            return QStringLiteral("收到的是比现用副本更旧的版本");
    }
    return {};
}

}  // namespace

QString CountText(std::size_t count) {
    return QLocale(QLocale::Chinese, QLocale::China).toString(static_cast<qulonglong>(count));
}

QString DescribeListProblem(const ListProblem& problem, const ListLimits& limits) {
    switch (problem.failure) {
        case ListFailure::kNone:
            return {};
        case ListFailure::kBadAddress:
            return QStringLiteral("地址不是 http、https 地址或本机文件");
        case ListFailure::kNoAnswer:
            return QStringLiteral("连不上服务器，或服务器没有回答");
        case ListFailure::kTimedOut:
            return QStringLiteral("服务器太慢，没能按时传完");
        case ListFailure::kCut:
            return QStringLiteral("传输在中途断开，列表不完整");
        case ListFailure::kTooLarge:
            return QStringLiteral("列表超过 %1 MiB 的上限").arg(MiB(limits.maxBytes));
        case ListFailure::kHttpStatus:
            return problem.status == 404 ? QStringLiteral("服务器上没有这个列表（404）")
                                         : QStringLiteral("服务器回答错误 %1").arg(problem.status);
        case ListFailure::kUnreadable:
            return QStringLiteral("读不了这个文件");
        case ListFailure::kNotAList:
            return DescribeText(problem.check, limits);
        case ListFailure::kNotSaved:
            return QStringLiteral("新副本无法保存到用户数据文件夹");
    }
    return {};
}

}  // namespace lumaru

/*
 * Generates random Japanese demo values from one seeded generator: car numbers, driver names and
 * trip lengths, each drawn from fixed lists or ranges. Every call advances the shared generator,
 * so the same seed and the same order of calls give the same values.
 */
#include "demo_data.h"

#include <QStringList>

namespace {

// The index comes from bounded(size), which yields 0 to size-1, so the list must not be empty.
template <typename List> const auto &pick(QRandomGenerator &random, const List &list)
{
    return list.at(random.bounded(int(list.size())));
}

} // namespace

// The default seed comes from the system generator, so each run differs unless a seed is given.
DemoData::DemoData(quint32 seed) : m_random(seed) {}

QString DemoData::carNumber()
{
    static const QStringList regions = {
        QStringLiteral("品川"),   QStringLiteral("練馬"), QStringLiteral("足立"),
        QStringLiteral("多摩"),   QStringLiteral("横浜"), QStringLiteral("川崎"),
        QStringLiteral("相模"),   QStringLiteral("大宮"), QStringLiteral("千葉"),
        QStringLiteral("習志野"), QStringLiteral("大阪"), QStringLiteral("なにわ"),
        QStringLiteral("名古屋"), QStringLiteral("神戸"), QStringLiteral("札幌"),
        QStringLiteral("福岡"),
    };
    static const QStringList classes = {
        QStringLiteral("100"), QStringLiteral("130"), QStringLiteral("300"),
        QStringLiteral("400"), QStringLiteral("500"), QStringLiteral("800"),
    };
    // Kana of business plates.
    static const QStringList kana = {
        QStringLiteral("あ"), QStringLiteral("い"), QStringLiteral("う"), QStringLiteral("え"),
        QStringLiteral("か"), QStringLiteral("き"), QStringLiteral("く"), QStringLiteral("け"),
        QStringLiteral("こ"), QStringLiteral("を"),
    };
    // The upper bound is exclusive, so the serial is a four-digit number from 1000 to 9999, split
    // into two pairs: 1234 gives "12-34", and 1005 gives "10-05" because the second pair is
    // zero-padded to two digits.
    const int serial = m_random.bounded(1000, 10000);
    return pick(m_random, regions) + u' ' + pick(m_random, classes) + u' ' + pick(m_random, kana) +
           u' ' + QStringLiteral("%1-%2").arg(serial / 100).arg(serial % 100, 2, 10, QChar(u'0'));
}

QString DemoData::driverName()
{
    static const QStringList families = {
        QStringLiteral("佐藤"), QStringLiteral("鈴木"),   QStringLiteral("高橋"),
        QStringLiteral("田中"), QStringLiteral("伊藤"),   QStringLiteral("渡辺"),
        QStringLiteral("山本"), QStringLiteral("中村"),   QStringLiteral("小林"),
        QStringLiteral("加藤"), QStringLiteral("吉田"),   QStringLiteral("山田"),
        QStringLiteral("松本"), QStringLiteral("井上"),   QStringLiteral("木村"),
        QStringLiteral("清水"), QStringLiteral("佐々木"), QStringLiteral("斎藤"),
    };
    static const QStringList givens = {
        QStringLiteral("太郎"), QStringLiteral("一郎"), QStringLiteral("健太"),
        QStringLiteral("翔太"), QStringLiteral("大輔"), QStringLiteral("直樹"),
        QStringLiteral("誠"),   QStringLiteral("拓也"), QStringLiteral("花子"),
        QStringLiteral("美咲"), QStringLiteral("陽子"), QStringLiteral("恵"),
        QStringLiteral("浩二"), QStringLiteral("和也"), QStringLiteral("剛"),
        QStringLiteral("明美"),
    };
    // Names are written with an ideographic space, as on Japanese forms.
    return pick(m_random, families) + u'\u3000' + pick(m_random, givens);
}

int DemoData::tripMinutes()
{
    // The upper bound is exclusive, so results run from 30 to 600 minutes.
    return m_random.bounded(30, 601);
}

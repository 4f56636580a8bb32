#include "app/ui/shell/proposal_banner.h"

#include "tests/ui/ui_fixture.h"

#include <QFontMetricsF>

namespace {

class ProposalBannerTest : public UiFixture {};

// "Review" is drawn semi-bold: measured in that weight it fits its box, in
// both languages, so it is never cut ("…eview").
TEST_F(ProposalBannerTest, TheReviewWordFitsInTheWeightItIsDrawnIn)
{
    for (const AppLanguage language : {AppLanguage::En, AppLanguage::Zh}) {
        SCOPED_TRACE(int(language));
        AppLocale::instance().setValue(language);
        AppLocale::instance().syncWithPlatform();
        ProposalBanner banner({});
        banner.resize(318, 34);
        banner.setCount(3);
        const QFont font = banner.reviewFont();
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        EXPECT_GE(banner.reviewRect().width(), QFontMetricsF(font).horizontalAdvance(ProposalBanner::reviewText()));
        EXPECT_LE(banner.reviewRect().right(), banner.width() - 12);
    }
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

} // namespace

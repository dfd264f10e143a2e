/*
 * Builds a site-table MediaPlan from a VideoParser, checking the stop flag after each of the
 * parser's three lookups so a stop raised meanwhile ends the call early.
 */
#include "fetchcore/resolve/siteplan.h"

#include "fetchcore/parser/videoparser.h"

namespace resolve {

bool PlanFromSiteParser(VideoParser& parser, const std::string& pageUrl,
                        const std::atomic<bool>& stop, MediaPlan& plan)
{
    // The plan is reset first, so a stopped call leaves only what was read before the stop and
    // never a format.
    plan = MediaPlan();
    plan.source = PlanSource::SiteTable;
    plan.pageUrl = pageUrl;
    plan.title = parser.Title();
    if (stop) return false;
    plan.thumbnailUrl = parser.ImageUrl();
    if (stop) return false;
    const std::string videoUrl = parser.DownloadUrl();
    if (stop) return false;
    if (!videoUrl.empty()) {
        MediaStream video;
        video.id = "0";
        video.url = videoUrl;
        plan.formats.push_back(video);
    }
    return true;
}

}  // namespace resolve

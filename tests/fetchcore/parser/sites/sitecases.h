/*
 * Lists one SiteCase per site scenario. Each case pairs a page address with the documents to serve
 * for it and the title, thumbnail, video address and fetch order the site's parser must produce.
 * SiteCases builds the list anew on each call. The engine test and the loopback test walk it,
 * route every documents entry on the fixture server, then compare results field by field. The
 * kHandover constants describe one YouTube video shared by every case whose site hands over to an
 * embedded player, so those cases expect the same title, image and video.
 */
#pragma once
// One case per site for the tests over real HTTP (the fixture server as proxy): the page
// address, the documents served for it and what the site's parser must make of them. Plain
// C++ without engine headers, so the engine's tests and tovaro-get's tests share it.

#include <string>
#include <utility>
#include <vector>

namespace testing_parser {

// The YouTube video that the sites embedding a YouTube player hand over: id "abc", answered by
// the information service with tests/fixtures/youtube/info-three-signed-formats.txt.
const char* const kHandoverInfo = "http://www.youtube.com/get_video_info?video_id=abc";
// Fixture path below tests/fixtures/ routed for kHandoverInfo; the three constants after it are
// what a parser must report after reading this answer.
const char* const kHandoverInfoFile = "youtube/info-three-signed-formats.txt";
// Cases that hand over expect this title in place of any title found on the site's own page.
const char* const kHandoverTitle = "Tom & Jerry";
const char* const kHandoverImage = "http://i.example/vi/abc/default.jpg";
// Compared byte for byte, query included, because the engine test also routes the generated video
// file under exactly this address.
const char* const kHandoverVideo =
    "http://media.example/videoplayback?itag=22&id=x&signature=SIG22";

// name only labels the case in SCOPED_TRACE. url need not be among the documents keys: in the AOL
// case and the Vevo case with a code after # the page itself is never routed, so fetching it would
// get no fixture.
struct SiteCase {
    const char* name;
    // The address given to GetWebSiteID and the parser factory, and in the engine test the address
    // of the download task.
    std::string url;
    // Absolute address -> fixture file below tests/fixtures/.
    std::vector<std::pair<std::string, std::string>> documents;
    // Expected title; the blip.tv and Funny or Die cases expect &amp; kept as is, not turned into
    // &.
    std::string title;
    // Expected thumbnail address; the engine test also routes the thumbnail bytes under it and
    // leaves it out of the fetched comparison.
    std::string image;
    // Expected video address; like image, it is a route key in the engine test and is excluded
    // from the compared log.
    std::string video;
    // The documents the parser fetches, in order.
    std::vector<std::string> fetched;
};

// Returned by value and rebuilt per call. In the engine test the position in this list gives each
// case its task id, SITE1 for the first.
inline std::vector<SiteCase> SiteCases()
{
    // Used both as the show case's url and as its first document key.
    const std::string blipShow = "http://blip.tv/cooking-show";
    // Both blip.tv cases end at this RSS, so they expect the same video address.
    const std::string blipRss = "http://blip.tv/rss/flash/5678";
    const std::string blipVideo =
        "http://blip.tv/file/get/Cooking-Pancakes.mov?showplayer=20121129151840";
    // The AOL page address carries the same number 517234567, and its case expects only this
    // service to be fetched, never the page.
    const std::string aolInfo = "http://api.5min.com/video/517234567/info.xml";
    const std::string breakPage = "http://www.break.com/video/dog-skateboards-down-hill-2287141";
    const std::string dmPage = "http://www.dailymotion.com/video/x1abc_funny-cat_animals";
    const std::string fodPage = "http://www.funnyordie.com/videos/0b1e/drunk-history-lincoln";
    const std::string llPage = "http://www.liveleak.com/view?i=f9a_1355400000";
    const std::string mcPage = "http://www.metacafe.com/watch/8123456/amazing_card_trick/";
    const std::string veohPage = "http://www.veoh.com/watch/v1234";
    // Reached by both Vevo cases with isrc USUV71200001: one takes the code from the address after
    // #, the other from the watch page.
    const std::string vevoService =
        "http://videoplayer.vevo.com/VideoService/AuthenticateVideo?isrc=USUV71200001"
        "&domain=www.vevo.com";
    // The Vevo handover appends &ps=vevo, so it is routed apart from the plain kHandoverInfo the
    // other handover cases use.
    const std::string vevoInfo = std::string(kHandoverInfo) + "&ps=vevo";
    const std::string vbPage = "http://www.videobash.com/video_show/crazy-stunt-fail-123456";

    // Break, LiveLeak and Veoh each appear twice with the same page address but different
    // fixtures. Both tests clear the server before each case, so each case sees only its own
    // routes.
    return {
        {"blip.tv episode: the RSS only",
         "http://blip.tv/cooking-show/pancakes-5678",
         {{blipRss, "sites/bliptv/episode-rss.xml"}},
         "Pancakes &amp; Syrup",
         "http://a.images.blip.tv/Cooking-Pancakes-5678.jpg",
         blipVideo,
         {blipRss}},
        {"blip.tv show: the page, then the featured episode's RSS",
         blipShow,
         {{blipShow, "sites/bliptv/show-featured-episode.html"},
          {blipRss, "sites/bliptv/episode-rss.xml"}},
         "Cooking Show",
         "http://a.images.blip.tv/CookingShow-logo.png",
         blipVideo,
         {blipShow, blipRss}},
        {"AOL: the information service, never the page",
         "http://on.aol.com/video/surfing-the-big-one-517234567?icid=video",
         {{aolInfo, "sites/aol/info.xml"}},
         "Surfing the \"Big One\"",
         "http://pshared.5min.com/Thumbnails/517234567_1.jpg",
         "http://avideos.5min.com/301/517234567/517234567_4.mp4",
         {aolInfo}},
        {"Break: player configuration",
         breakPage,
         {{breakPage, "sites/break/flashvars.html"}},
         "Dog Skateboards Down Hill!",
         "http://media1.break.com/dnet/media/2012/1/dog.jpg",
         "http://video1.break.com/dnet/media/2012/1/dog.flv?8b2f1c0de",
         {breakPage}},
        {"Break: embedded YouTube player",
         breakPage,
         {{breakPage, "sites/break/embedded-youtube.html"}, {kHandoverInfo, kHandoverInfoFile}},
         kHandoverTitle,
         kHandoverImage,
         kHandoverVideo,
         {breakPage, kHandoverInfo}},
        {"Dailymotion: the page once for all three",
         dmPage,
         {{dmPage, "sites/dailymotion/video-page.html"}},
         "Funny Cat Video",
         "http://s1.dmcdn.net/x1abc/526x297-abc.jpg",
         "http://www.dailymotion.com/cdn/H264-1280x720/video/x1abc.mp4?auth=1-hd",
         {dmPage}},
        {"Funny or Die",
         fodPage,
         {{fodPage, "sites/funnyordie/video-page.html"}},
         "Drunk History: Lincoln &amp; Douglass",
         "http://t.fod4.com/t/0b1e/c480x270_1.jpg",
         "http://vo.fod4.com/v/0b1e/v600.mp4",
         {fodPage}},
        {"LiveLeak: player configuration",
         llPage,
         {{llPage, "sites/liveleak/player-config.html"}},
         "LiveLeak.com - Storm over the bay",
         "http://edge.liveleak.com/80281E/u/thumbs/storm.jpg",
         "http://edge.liveleak.com/storm_hd.mp4?h=2",
         {llPage}},
        {"LiveLeak: embedded YouTube player",
         llPage,
         {{llPage, "sites/liveleak/iframe-youtube.html"}, {kHandoverInfo, kHandoverInfoFile}},
         kHandoverTitle,
         kHandoverImage,
         kHandoverVideo,
         {llPage, kHandoverInfo}},
        {"Metacafe: own address before itemID",
         mcPage,
         {{mcPage, "sites/metacafe/media-data.html"}, {kHandoverInfo, kHandoverInfoFile}},
         "Amazing Card Trick",
         "http://s4.mcstatic.com/thumb/8123456/21534012/4/catalog_item5/0/1/amazing_card_trick.jpg",
         "http://v.mccont.com/ItemFiles/8123456_hd.mp4?__gda__=hdkey",
         {mcPage}},
        {"Veoh: embedded YouTube checked first",
         veohPage,
         {{veohPage, "sites/veoh/embedded-youtube.html"}, {kHandoverInfo, kHandoverInfoFile}},
         kHandoverTitle,
         kHandoverImage,
         kHandoverVideo,
         {veohPage, kHandoverInfo}},
        {"Veoh: preview paths",
         veohPage,
         {{veohPage, "sites/veoh/preview-paths.html"}},
         "Mountain Bike Downhill",
         "http://ll-images.veoh.com/media/w300/thumb-v1234.jpg",
         "http://content.veoh.com/flash/p/2/v1234/high.mp4?ct=2",
         {veohPage}},
        {"Vevo: code after # skips the page",
         "http://www.vevo.com/watch/artist/song#USUV71200001",
         {{vevoService, "sites/vevo/authenticate-video.json"}, {vevoInfo, kHandoverInfoFile}},
         kHandoverTitle,
         kHandoverImage,
         kHandoverVideo,
         {vevoService, vevoInfo}},
        {"Vevo: code from the page",
         "http://www.vevo.com/watch/artist/song/USUV71200001",
         {{"http://www.vevo.com/watch/artist/song/USUV71200001", "sites/vevo/watch-page.html"},
          {vevoService, "sites/vevo/authenticate-video.json"},
          {vevoInfo, kHandoverInfoFile}},
         kHandoverTitle,
         kHandoverImage,
         kHandoverVideo,
         {"http://www.vevo.com/watch/artist/song/USUV71200001", vevoService, vevoInfo}},
        {"VideoBash",
         vbPage,
         {{vbPage, "sites/videobash/video-page.html"}},
         "Crazy Stunt Fail",
         "http://cdn.videobash.com/thumbs/stunt.jpg",
         "http://cdn.videobash.com/videos/dontstop.mp4",
         {vbPage}},
    };
}

}  // namespace testing_parser

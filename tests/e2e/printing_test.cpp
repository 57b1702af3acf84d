// Printing end to end: the player prints the demo stack through the File
// menu's keys to the built-in "PDF file" printer, the event script
// answering its dialogs. The pages as printed (written headless as PNG) are
// read exactly; the PDF files are checked for their pages, page size and
// the slots' places. Print to video runs from a StackLogo DOMENU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/demo_stack.h"
#include "support/picture_builder.h"
#include "support/pdf_tools.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace pb = picture_builder;
using Image = png_picture::Picture;

// US Letter at 300 dots an inch.
constexpr int kPageW = 2550, kPageH = 3300;
constexpr int kCardW = 512, kCardH = 342;

Image ReadPng(const std::string& path) {
    Image im;
    if (!png_picture::ReadPng(path, &im)) ADD_FAILURE() << "cannot read " << path;
    return im;
}

using pdf_tools::PdfInfo;

// The slot's picture: the card scaled as the printing code fits it to a
// slot of slotW x slotH at (x, y), nearest pixel.
int SlotMismatches(const Image& page, const Image& card, int x, int y, int w, int h) {
    int wrong = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (page.At(x + i, y + j) != card.At(int(int64_t(i) * card.width / w), int(int64_t(j) * card.height / h)))
                ++wrong;
    return wrong;
}

bool AllWhite(const Image& page, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (page.At(x, y) != 0xFFFFFF) return false;
    return true;
}

// The small stack for print to video: three cards of one colour each, the
// first with a button whose StackLogo runs the menu command.
stack_builder::Stack VideoStack() {
    std::vector<pb::Colour> palette(256);
    palette[0] = palette[10] = {255, 255, 255};
    palette[1] = palette[11] = {0, 0, 0};
    palette[20] = {220, 30, 30};
    palette[21] = {30, 170, 60};
    palette[22] = {20, 40, 200};
    const pb::Bytes table = pb::ColourTable(palette);
    stack_builder::Stack s;
    s.cardWidth = kCardW;
    s.cardHeight = kCardH;
    s.depth = 8;
    s.nextCardID = 10;
    s.nextObjectID = 100;
    for (int i = 0; i < 3; ++i) {
        stack_builder::Card& card = s.AddCard(uint16_t(i + 1));
        card.bkgndKind = 1;
        const uint8_t colour = uint8_t(20 + i);
        card.picture = pb::CardPicture(pb::Rows8(kCardW, kCardH, [colour](int, int) { return colour; }), table);
        if (i != 0) continue;
        stack_builder::Object button = stack_builder::Button(50, stack_builder::Rect{20, 20, 100, 60}, "Video");
        button.U16(20, 0x1000);  // runs its StackLogo text
        const std::string program = "DOMENU [File] [Print to Video...]";
        button.Add(stack_builder::Action(64)
                       .R(4, stack_builder::Rect{20, 20, 100, 60})
                       .Data(stack_builder::Bytes(program.begin(), program.end())));
        card.Add(button);
    }
    return s;
}

class PrintingEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new swtest::TempFolder;
        const stack_builder::Built built = stack_builder::Build(VideoStack());
        folder_->Write("video.skx", std::string(built.bytes.begin(), built.bytes.end()));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Plays a script once on a stack in a folder of its own, with the pages
    // written into its "pages" folder; its standard error is kept.
    static void Play(const std::string& script, const std::string& stack = SW_DEMO_STACK_PATH,
                     const std::string& cupsServer = "/nonexistent/cups.sock") {
        static std::vector<std::string> played;
        if (std::find(played.begin(), played.end(), script) != played.end()) return;
        played.push_back(script);
        const std::string dir = folder_->MakeFolder(script);
        folder_->MakeFolder(script + "/pages");
        // The script's file answers name files beside it: in the run's folder.
        folder_->Write(script + "/" + script, swtest::TempFolder::Read(SW_E2E_DIR "/" + script));
        // No CUPS printer but the test's own, and US Letter paper, whatever
        // the machine has.
        const std::string command = "cd '" + dir + "' && CUPS_SERVER='" + cupsServer + "' PAPERSIZE=letter '" +
                                    SW_SWPLAYER + "' --events '" + script + "' --pages pages '" + stack +
                                    "' 2> errors.txt";
        ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << Errors(script);
    }
    static std::string In(const std::string& script, const std::string& name) {
        return *folder_ / (script + "/" + name);
    }
    static std::string Errors(const std::string& script) { return swtest::TempFolder::Read(In(script, "errors.txt")); }
    static int PagesWritten(const std::string& script) {
        int n = 0;
        while (swtest::TempFolder::Exists(In(script, "pages/page-" + std::to_string(n + 1) + ".png"))) ++n;
        return n;
    }
    static inline swtest::TempFolder* folder_ = nullptr;
};

TEST_F(PrintingEndToEnd, AllCardsFourToAPageFillEachSlotWithTheCardScaled) {
    Play("print_cards_shown.txt");
    Play("print_four.txt");
    ASSERT_EQ(PagesWritten("print_four.txt"), 3);
    const std::string pdf = In("print_four.txt", "four.pdf");
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
    EXPECT_EQ(PdfInfo(pdf, "Page size").substr(0, 13), "612 x 792 pts");
    // Slots of (2550 - 150) / 2 x (3300 - 150) / 2; the card fits by width.
    const int w = 1200, h = int(kCardH * (1200.0 / kCardW));
    const int xs[2] = {50, w + 100}, ys[2] = {50, h + 100};
    const int cards = int(demo_stack::DemoStack().cards.size());
    ASSERT_EQ(cards, 10);
    for (int card = 1; card <= cards; ++card) {
        SCOPED_TRACE("card " + std::to_string(card));
        const int slot = (card - 1) % 4;
        const Image page = ReadPng(In("print_four.txt", "pages/page-" + std::to_string((card - 1) / 4 + 1) + ".png"));
        ASSERT_EQ(page.width, kPageW);
        ASSERT_EQ(page.height, kPageH);
        const Image shown = ReadPng(In("print_cards_shown.txt", "card_" + std::to_string(card) + ".png"));
        const int wrong = SlotMismatches(page, shown, xs[slot % 2], ys[slot / 2], w, h);
        // The fields card shows its active field highlighted, the sprites
        // and movie cards move; every other card is printed as shown.
        if (card == 5 || card == 6 || card == 7)
            EXPECT_LT(wrong, w * h / 4);
        else
            EXPECT_EQ(wrong, 0);
    }
    // Nothing outside the slots: the margins and the gaps are white.
    const Image first = ReadPng(In("print_four.txt", "pages/page-1.png"));
    EXPECT_TRUE(AllWhite(first, 0, 0, kPageW, 50));
    EXPECT_TRUE(AllWhite(first, 50 + w, 0, w + 100, 2 * h + 100));
    EXPECT_TRUE(AllWhite(first, 0, 2 * h + 100, kPageW, kPageH));
    // The last page has only two cards, side by side.
    const Image last = ReadPng(In("print_four.txt", "pages/page-3.png"));
    EXPECT_TRUE(AllWhite(last, 0, h + 100, kPageW, kPageH));
    EXPECT_FALSE(AllWhite(last, w + 100, 50, 2 * w + 100, h + 50));
    // The PDF page rendered back shows the same slots.
    const std::string rendered = In("print_four.txt", "back");
    ASSERT_EQ(std::system(("pdftoppm -r 50 -f 1 -l 1 -png '" + pdf + "' '" + rendered + "'").c_str()), 0);
    const Image back = ReadPng(rendered + "-1.png");
    ASSERT_EQ(back.width, 425);
    double sum = 0;
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x) {
            const uint32_t a = back.At(x, y), b = first.At(x * 6 + 3, y * 6 + 3);
            for (int c = 0; c < 24; c += 8) {
                const double d = double((a >> c) & 0xFF) - double((b >> c) & 0xFF);
                sum += d * d;
            }
        }
    EXPECT_LT(std::sqrt(sum / (3.0 * back.width * back.height)), 40.0);
    EXPECT_EQ(Errors("print_four.txt").find("alert:"), std::string::npos) << Errors("print_four.txt");
}

TEST_F(PrintingEndToEnd, APageRangePrintsOnlyItsCardsTopThenBottom) {
    Play("print_range.txt");
    ASSERT_EQ(PagesWritten("print_range.txt"), 2);
    EXPECT_EQ(PdfInfo(In("print_range.txt", "range.pdf"), "Pages"), "2");
    // Two to a page: slots of 2450 x 1575, the card fits by width.
    const int w = 2450, h = int(kCardH * (2450.0 / kCardW));
    // Pages 2 and 3 hold cards 3 and 4, then 5 and 6: the second page's
    // top slot is the fields card, not the third card.
    const Image page1 = ReadPng(In("print_range.txt", "pages/page-1.png"));
    const Image page2 = ReadPng(In("print_range.txt", "pages/page-2.png"));
    EXPECT_FALSE(AllWhite(page1, 50, 50, 50 + w, 50 + h));
    EXPECT_FALSE(AllWhite(page1, 50, h + 100, 50 + w, 2 * h + 100));
    EXPECT_TRUE(AllWhite(page1, 0, 2 * h + 100, kPageW, kPageH));
    EXPECT_NE(page1.At(60, 60 + h / 2), 0xFFFFFFu);
    int differing = 0;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) differing += page1.At(50 + x, 50 + y) != page2.At(50 + x, 50 + y);
    EXPECT_GT(differing, 1000);
}

TEST_F(PrintingEndToEnd, ARangeFromThreeToTwoPrintsNothingAndSaysWhy) {
    Play("print_bad_range.txt");
    EXPECT_EQ(PagesWritten("print_bad_range.txt"), 0);
    EXPECT_FALSE(swtest::TempFolder::Exists(In("print_bad_range.txt", "bad.pdf")));
    EXPECT_NE(Errors("print_bad_range.txt").find("alert: Sorry, those pages cannot be printed"), std::string::npos)
        << Errors("print_bad_range.txt");
}

TEST_F(PrintingEndToEnd, CancelInTheMiddleDeliversNothingAndThePlayerAnswersClicks) {
    Play("print_cards_shown.txt");
    Play("print_cancel.txt");
    const int pages = PagesWritten("print_cancel.txt");
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 9);
    EXPECT_FALSE(swtest::TempFolder::Exists(In("print_cancel.txt", "cancelled.pdf")));
    EXPECT_FALSE(swtest::TempFolder::Exists(In("print_cancel.txt", "pages/job-1.pdf")));
    // The click on Next went to card 2, as the window shows it.
    EXPECT_TRUE(ReadPng(In("print_cancel.txt", "after_cancel.png")) ==
                ReadPng(In("print_cards_shown.txt", "card_2.png")));
}

TEST_F(PrintingEndToEnd, TheActiveFieldPrintsAsLinesOfText) {
    Play("print_text.txt");
    ASSERT_EQ(PagesWritten("print_text.txt"), 1);
    const Image page = ReadPng(In("print_text.txt", "pages/page-1.png"));
    // Text from the top left margin down, in lines; nothing of the card.
    EXPECT_TRUE(AllWhite(page, 0, 0, kPageW, 50));
    EXPECT_TRUE(AllWhite(page, 0, 0, 50, kPageH));
    int inkedRows = 0, firstInk = -1;
    for (int y = 50; y < 1000; ++y) {
        bool ink = false;
        for (int x = 50; x < kPageW && !ink; ++x) ink = page.At(x, y) != 0xFFFFFF;
        if (ink && firstInk < 0) firstInk = y;
        inkedRows += ink;
    }
    EXPECT_GE(firstInk, 50);
    EXPECT_LT(firstInk, 120);
    EXPECT_GT(inkedRows, 100);
    EXPECT_LT(inkedRows, 900);
}

// The colour that covers most of a picture, 0xFFFFFFFF when none does.
uint32_t Mostly(const Image& im) {
    std::vector<std::pair<uint32_t, int>> counts;
    int total = 0;
    for (int y = 0; y < im.height; y += 5)
        for (int x = 0; x < im.width; x += 5, ++total) {
            const uint32_t c = im.At(x, y);
            auto it = std::find_if(counts.begin(), counts.end(), [c](const auto& p) { return p.first == c; });
            if (it == counts.end())
                counts.push_back({c, 1});
            else
                ++it->second;
        }
    for (const auto& [c, n] : counts)
        if (n * 10 > total * 8) return c;
    return 0xFFFFFFFF;
}

constexpr uint32_t kRed = 0xDC1E1E, kGreen = 0x1EAA3C, kBlue = 0x1428C8;

// The cards the pictures of a run show, in turn: a colour that covers most
// of a picture, repeats and the frames between cards left out.
std::vector<uint32_t> CardsShown(const std::string& folder) {
    std::vector<uint32_t> shown;
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "video_%02d.png", i);
        const uint32_t c = Mostly(ReadPng(folder + name));
        if (c != kRed && c != kGreen && c != kBlue) continue;
        if (shown.empty() || shown.back() != c) shown.push_back(c);
    }
    return shown;
}

TEST_F(PrintingEndToEnd, PrintToVideoShowsTheCardsInTurnAndComesBack) {
    Play("print_video.txt", *folder_ / "video.skx");
    EXPECT_EQ(CardsShown(In("print_video.txt", "")), (std::vector<uint32_t>{kRed, kGreen, kBlue, kRed}));
}

TEST_F(PrintingEndToEnd, EscapeEndsPrintToVideo) {
    Play("print_video_escape.txt", *folder_ / "video.skx");
    // Back on the first card before the third came.
    EXPECT_EQ(CardsShown(In("print_video_escape.txt", "")), (std::vector<uint32_t>{kRed, kGreen, kRed}));
}

// A scheduler of the test's own on a socket in its folder, with one raw
// queue to /dev/null that keeps the files it spools; it goes with the
// test. Skips when cupsd is not installed.
class PrivateScheduler {
public:
    explicit PrivateScheduler(const std::string& folder) : root_(folder.back() == '/' ? folder : folder + "/") {
        for (const char* d : {"spool", "cache", "state", "log", "tmp"}) mkdir((root_ + d).c_str(), 0755);
        chmod(root_.c_str(), 0755);
        std::ofstream(root_ + "cupsd.conf") << "Listen " << Socket() << "\nWebInterface No\nBrowsing No\n"
                                            << "DefaultAuthType None\nPreserveJobFiles Yes\nLogLevel warn\n"
                                            << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                            << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                                            << "</Policy>\n";
        std::ofstream(root_ + "cups-files.conf")
            << "ServerRoot " << root_ << "\nRequestRoot " << root_ << "spool\nCacheDir " << root_ << "cache\nStateDir "
            << root_ << "state\nTempDir " << root_ << "tmp\nErrorLog " << root_ << "log/error_log\nAccessLog " << root_
            << "log/access_log\nPageLog " << root_ << "log/page_log\nFileDevice Yes\nUser lp\nGroup lp\n";
        std::ofstream(root_ + "printers.conf") << "<DefaultPrinter raw>\nDeviceURI file:/dev/null\nState Idle\n"
                                               << "Accepting Yes\n</DefaultPrinter>\n";
        const std::string conf = root_ + "cupsd.conf", files = root_ + "cups-files.conf";
        char* argv[] = {const_cast<char*>("cupsd"),
                        const_cast<char*>("-f"),
                        const_cast<char*>("-c"),
                        const_cast<char*>(conf.c_str()),
                        const_cast<char*>("-s"),
                        const_cast<char*>(files.c_str()),
                        nullptr};
        if (posix_spawn(&pid_, kCupsd, nullptr, nullptr, argv, environ) != 0) pid_ = 0;
        // Up when its socket answers, within ten seconds.
        for (int i = 0; pid_ && i < 100 && !Ready(); ++i) usleep(100000);
    }
    ~PrivateScheduler() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    static bool Installed() { return access(kCupsd, X_OK) == 0; }
    bool Ready() const {
        struct stat st;
        return pid_ && stat(Socket().c_str(), &st) == 0;
    }
    std::string Socket() const { return root_ + "cups.sock"; }
    // The document the queue's first job spooled.
    std::string Spooled() const { return root_ + "spool/d00001-001"; }

private:
    static constexpr const char* kCupsd = "/usr/sbin/cupsd";
    std::string root_;
    pid_t pid_ = 0;
};

TEST_F(PrintingEndToEnd, ACupsQueueSpoolsThePdfThePlayerMade) {
    if (!PrivateScheduler::Installed()) GTEST_SKIP() << "cupsd is not installed";
    PrivateScheduler cups(folder_->MakeFolder("cups"));
    ASSERT_TRUE(cups.Ready());
    Play("print_cups.txt", SW_DEMO_STACK_PATH, cups.Socket());
    const std::string made = In("print_cups.txt", "pages/job-1.pdf");
    ASSERT_TRUE(swtest::TempFolder::Exists(made))
        << Errors("print_cups.txt") << swtest::TempFolder::Read(folder_->path() + "cups/log/error_log");
    // The queue was the default printer: no file was asked for.
    EXPECT_EQ(PagesWritten("print_cups.txt"), 3);
    for (int i = 0; i < 50 && !swtest::TempFolder::Exists(cups.Spooled()); ++i) usleep(100000);
    EXPECT_EQ(swtest::TempFolder::Read(cups.Spooled()), swtest::TempFolder::Read(made));
}

}  // namespace

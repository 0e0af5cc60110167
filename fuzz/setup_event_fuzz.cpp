// The setup window's reading of progress lines (from the install worker or a setup script): the
// first byte chooses the predicted rows (bit 0 a release folder, bit 1 the European disc image,
// bits 2-3 the language mask, bit 4 the Portuguese pack, bit 5 the texture pack), the rest are
// lines. Rows stay within 32, counters within their totals, fractions within 0..1, and the page's
// percentage within 0..100.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "launcher/setup_ui.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size == 0) return 0;
    using namespace setup;
    ui.rows.clear();
    ui.activity.clear();
    ui.githubCode.clear();
    ui.launcher.clear();
    ui.error.clear();
    ui.news.clear();
    ui.package = false;
    ui.notePercent = 0;
    ui.release = data[0] & 1;
    ui.isoEu[0] = data[0] & 2 ? 'x' : 0;
    ui.isoEu[1] = 0;
    ui.installMask = (data[0] >> 2) & 3;
    ui.installRodaPack = (data[0] & 16) != 0;
    ui.installTexturePack = (data[0] & 32) != 0;
    reset_rows();
    size_t predicted = ui.rows.size();
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        event(text.substr(start, end - start));
        start = end + 1;
        FUZZ_CHECK(ui.rows.size() <= 32 || ui.rows.size() == predicted, "%zu rows", ui.rows.size());
        for (const StepRow &r : ui.rows) {
            FUZZ_CHECK(r.fraction >= 0 && r.fraction <= 1, "fraction %f", r.fraction);
            FUZZ_CHECK(r.bytesDone <= r.bytesTotal && r.filesDone <= r.filesTotal, "counters above their totals");
            FUZZ_CHECK(r.state >= 0 && r.state <= 4, "state %d", r.state);
        }
        double p = overall_percent();
        FUZZ_CHECK(p >= 0 && p <= 100 && !std::isnan(p), "percentage %f", p);
        FUZZ_CHECK(caption() != nullptr && error_message() != nullptr, "no text");
        if (ui.news.size() > (1u << 20)) ui.news.clear();
    }
    return 0;
}

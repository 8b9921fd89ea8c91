/*
 * Splits button and grid item texts into caption, picture name and icon description, and writes
 * descriptions back as text. ParseGridItemCaption cuts at "###" and hands the left part to
 * SplitPictureCaption and the right part to ParseIconDescription.
 */
#include "framework/controls/ButtonCaption.h"

#include <charconv>
#include <vector>

#include "common/TextUtil.h"

namespace zs {

TButtonCaption SplitPictureCaption(const std::string& text) {
    const std::string marker = std::string(kCaptionLineBreak) + "PIC:";
    const std::string upper = UpperAscii(text);
    const size_t at = upper.find(marker);
    if (at == std::string::npos) return {text, {}};
    // The offset found in the upper-cased copy also cuts the original, so UpperAscii must keep the
    // length.
    return {text.substr(0, at), TrimBlanks(upper.substr(at + marker.size()))};
}

bool ParseIconDescription(const std::string& text, TIconDescription& out, std::string& error) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        // After the last comma the count is far too large, and substr cuts it to the rest of the
        // text.
        fields.push_back(TrimBlanks(std::string_view(text).substr(from, comma - from)));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (fields.size() != 11) {
        error = "an icon description has 11 fields, not " + std::to_string(fields.size()) + ": \"" + text + "\"";
        return false;
    }
    int v[10];
    for (int i = 0; i < 10; ++i) {
        const std::string& f = fields[static_cast<size_t>(i) + 1];
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v[i]);
        if (ec != std::errc() || end != f.data() + f.size() || f.empty()) {
            // Fields are counted from 1 and the first is the resource, so v[0] is field 2.
            error =
                "field " + std::to_string(i + 2) + " of an icon description is not a whole number: \"" + text + "\"";
            return false;
        }
    }
    TIconDescription d;
    d.Resource = fields[0];
    d.IconZone = {v[0], v[1], v[2], v[3]};
    d.IconOn = v[4] != 0;
    d.IconBgOn = v[5] != 0;
    // The background numbers must parse even when the flag is 0, but are then dropped, so
    // descriptions differing only there compare equal.
    if (d.IconBgOn) d.BgZone = {v[6], v[7], v[8], v[9]};
    out = d;
    return true;
}

std::string FormatIconDescription(const TIconDescription& d) {
    std::string s = d.Resource;
    for (int n : {d.IconZone.Left, d.IconZone.Top, d.IconZone.Right, d.IconZone.Bottom, int(d.IconOn), int(d.IconBgOn),
                  d.BgZone.Left, d.BgZone.Top, d.BgZone.Right, d.BgZone.Bottom})
        s += "," + std::to_string(n);
    return s;
}

TGridItemCaption ParseGridItemCaption(const std::string& text) {
    TGridItemCaption r;
    const size_t hashes = text.find("###");
    r.Face = SplitPictureCaption(text.substr(0, hashes));
    if (hashes == std::string::npos) return r;
    const std::string description = text.substr(hashes + 3);
    // A blank description means no icon and is no error.
    if (TrimBlanks(description).empty()) return r;
    r.HasIcon = ParseIconDescription(description, r.Icon, r.Error);
    return r;
}

}  // namespace zs

#pragma once
// The caption syntax of buttons and grid items: "¦" splits two lines (the painter's business), "¦PIC:"
// names a picture resource, and in grid items "###" ends the caption and starts an icon description of
// eleven comma-separated fields.
#include <string>

#include "framework/controls/ThemaLayout.h"

namespace zs {

struct TButtonCaption {
    std::string Caption;  // what the face shows (may still hold one "¦")
    std::string Picture;  // the picture resource, upper-cased; empty without one
};

// Cuts a "¦PIC:" part (matched without regard to case) off a caption.
TButtonCaption SplitPictureCaption(const std::string& text);

// An icon description: resource, icon zone, icon flag, icon-background flag and background zone.
struct TIconDescription {
    std::string Resource;
    TRectA IconZone;
    bool IconOn = false;
    bool IconBgOn = false;
    TRectA BgZone;  // applies only when IconBgOn is set
    bool operator==(const TIconDescription&) const = default;
};

// Reads "name,l,t,r,b,on,bg,l,t,r,b". False with a reason in error when the text is not of that form.
bool ParseIconDescription(const std::string& text, TIconDescription& out, std::string& error);
// The line form of an icon description (the grid's IconsInfo lines).
std::string FormatIconDescription(const TIconDescription& d);

struct TGridItemCaption {
    TButtonCaption Face;
    bool HasIcon = false;  // a well-formed, non-empty description followed "###"
    TIconDescription Icon;
    std::string Error;  // why a description after "###" was refused; empty when none was or it was good
};

TGridItemCaption ParseGridItemCaption(const std::string& text);

}  // namespace zs

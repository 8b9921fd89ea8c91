/*
 * Shows up to two side menus in the main window, one per side, each a form with a header above a
 * stack of pages of which one is visible. The frame object installs hooks in the shared program
 * state, and the core opens, frees and queries menus through them. Opening a menu takes a form
 * from the factory table, names and translates it, prepares it, builds its header and shows it if
 * its side is in use. Placement may come before or after that, because rectangles and usage flags
 * are remembered per side. Page numbers start at 1, and 0 means that no page is listed. Close and
 * help clicks travel back from form to frame to the frame's owner as callbacks.
 */
#include "gui/program/SideMenuFrame.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/SideMenuPages.h"
#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ControlPictures.h"
#include "gui/framework/Thema.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"

namespace zs::gui {

namespace {

// The table is a local static, so it is constructed on first use and a registration made during
// static initialisation finds it ready.
std::array<TSideMenuFormFactory, SMNone>& Factories() {
    static std::array<TSideMenuFormFactory, SMNone> factories;
    return factories;
}

QString Rgb(int r, int g, int b) { return QColor(r, g, b).name(); }

// The header's pictures, drawn here: a question mark in a ring and a cross.
QImage HeaderPicture(bool help) {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves its pixels uninitialised, so without this fill the antialiased strokes would
    // be blended over random data.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 2));
    if (help) {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "?");
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return img;
}

void RegisterHeaderPictures() {
    // The initialiser of the static runs once per process, so creating further forms does not
    // register the pictures again.
    static const bool done = [] {
        RegisterControlPicture("HLP1", [] { return HeaderPicture(true); });
        RegisterControlPicture("COMM_CLOSE", [] { return HeaderPicture(false); });
        return true;
    }();
    (void)done;
}

// The controls below `panel` that Tab reaches, by position: rows top to bottom, left to right in a row.
std::vector<QWidget*> StopsByPosition(QWidget* panel) {
    std::vector<QWidget*> stops;
    if (!panel) return stops;
    for (QWidget* w : panel->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isWindow()) stops.push_back(w);
    // Nested controls have positions relative to their own parents; mapping them to the panel
    // makes them comparable.
    auto at = [panel](QWidget* w) { return w->mapTo(panel, QPoint(0, 0)); };
    // A row means exactly equal y: a control at (100, 30) comes before one at (10, 31), although
    // the latter is further left. The stable sort leaves controls at the same point in the order
    // findChildren gave.
    std::stable_sort(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = at(a), pb = at(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return stops;
}

// The form's tab order by position: the header above the page, so its buttons come first.
void RenumberTabOrder(QWidget* header, QWidget* page) {
    std::vector<QWidget*> stops = StopsByPosition(header);
    for (QWidget* w : StopsByPosition(page)) stops.push_back(w);
    // Each call links one neighbouring pair, so stops a, b, c give (a, b) and then (b, c). With
    // fewer than two stops the loop does nothing.
    for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

}  // namespace

// The names are indexed by menu number, so their order has to follow the menu enumeration. Create
// uses the result as the form's object name, which also selects its translated texts.
const char* SideMenuFormName(int menu) {
    static const char* const names[SMNone] = {
        "Chan_SM_Apple", "TbAcq_SM_Apple",     "Trig_SM_Apple", "Displ_SM_Apple",   "Save_SM_Apple",
        "Mark_SM_Apple", "Meas_SM_Apple",      "Math_SM_Apple", "Hist_SM_Apple",    "Eye_SM_Apple",
        "Mask_SM_Apple", "PPG_SM_Apple",       "AWG_SM_Apple",  "TDR_TDT_SM_Apple", "OE_Conv_SM_Apple",
        "Util_SM_Apple", "Adjustment_SM_Apple"};
    return menu >= 0 && menu < SMNone ? names[menu] : "SideMenu";
}

// A later registration for the same menu replaces the earlier one, and a number outside the table
// is ignored.
void RegisterSideMenuForm(int menu, TSideMenuFormFactory factory) {
    if (menu >= 0 && menu < SMNone) Factories()[static_cast<size_t>(menu)] = std::move(factory);
}

bool SideMenuFormRegistered(int menu) {
    return menu >= 0 && menu < SMNone && static_cast<bool>(Factories()[static_cast<size_t>(menu)]);
}

// --- The form -----------------------------------------------------------------------------------------------

TAppleSideMenuForm::TAppleSideMenuForm(TProgramState& st, QWidget* owner) : QWidget(owner), FState(st) {
    RegisterHeaderPictures();
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    // An explicitly hidden child stays hidden when its parent is shown, so the form cannot appear
    // before ShowSideMenuWithHot has placed it.
    hide();
}

TAppleSideMenuForm::~TAppleSideMenuForm() {
    // Set before anything else, so that the settings follower and UpdateMnemonics no longer call
    // into a form that is being taken apart.
    FDestroying = true;
    if (FFollower) FState.Env().BindingFollowers.Remove(FFollower);
}

// The page must stay a direct child of the form, since Prepare and BuildHotPanel look no deeper,
// and it must exist before BuildHotPanel to be listed. It stays hidden until ViewNewTopPanel picks
// it.
TApplMenuPanelWidget* TAppleSideMenuForm::AddPage(const std::string& caption, const std::string& groupMnemonic,
                                                  int order) {
    auto* page = new TApplMenuPanelWidget(this);
    page->setObjectName(Q("smpnl" + caption));
    page->SetPanelCaption(caption);
    page->SetTag(order);
    page->SetGroupMnemonics(groupMnemonic);
    page->hide();
    return page;
}

int TAppleSideMenuForm::GetHotPanelHeight() const { return FHotPanel ? FHotPanel->height() : 0; }

// Must run before BuildHotPanel, which reads the menu number and the active page from here. The
// page is stored as given and limited only later, when the number of listed pages is known.
// Repeated calls keep the one follower already registered.
void TAppleSideMenuForm::Prepare(TSMKinds2 menu, TSideOfMenu side, int page, int signal) {
    FMenuName = menu;
    FSideOfMenu2 = side;
    if (menu >= 0 && menu < SMNone) FHelpContext = SideMenuKinds()[static_cast<size_t>(menu)].HelpContext;
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (dynamic_cast<TApplMenuPanelWidget*>(c)) c->hide();
    FActivePanel = page;
    SetActiveSignal(signal);
    // Built by now: from here on the form follows the settings that choose its bindings.
    if (!FFollower)
        FFollower = FState.Env().BindingFollowers.Add([this] {
            if (!FDestroying) FollowSettings();
        });
}

// Collects the direct children into two parallel lists, lets BuildPageList choose among them and
// then rebuilds the header from the result. It can run again on the same form, because the old
// header is deleted first.
void TAppleSideMenuForm::BuildHotPanel(uint8_t disPanels) {
    std::vector<QWidget*> controls;
    std::vector<TPageCandidate> candidates;
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        TPageCandidate pc;
        if (auto* mp = dynamic_cast<TApplMenuPanelWidget*>(c)) {
            pc.IsMenuPanel = true;
            pc.Enabled = mp->isEnabled();
            pc.Tag = mp->Scroll().Tag();
            pc.Caption = mp->PanelCaption();
        }
        if (c->objectName() == "lblSecondLine") FTwoRows = true;
        controls.push_back(c);
        candidates.push_back(pc);
    }
    FMenuPanels.clear();
    // The returned numbers index both lists. The static_cast below relies on them pointing only at
    // candidates marked as menu panels.
    for (int i : BuildPageList(candidates, disPanels))
        FMenuPanels.push_back(static_cast<TApplMenuPanelWidget*>(controls[static_cast<size_t>(i)]));
    const int count = PageCount();

    // Deleting the header also deletes its caption, buttons and selector, so every member pointing
    // at one of them is assigned anew below.
    delete FHotPanel;
    FHotPanel = new QWidget(this);
    FHotPanel->setObjectName(QStringLiteral("Шапка_Бок_Меню"));
    FHotPanel->setAutoFillBackground(true);
    FHotPanel->setStyleSheet("background: " + Rgb(206, 206, 206) + ";");
    FHotPanel->setGeometry(0, 0, width(), HotPanelHeight(count, FTwoRows));

    FMenuCaption = new QLabel(FHotPanel);
    FMenuCaption->setObjectName("MenuCaption");
    if (FMenuName >= 0 && FMenuName <= SMNone)
        FMenuCaption->setText(Q(SideMenuKinds()[static_cast<size_t>(FMenuName)].Caption));
    QFont f = FMenuCaption->font();
    f.setFamilies(ControlFontFamilies());
    f.setPixelSize(16);
    f.setBold(true);
    FMenuCaption->setFont(f);
    FMenuCaption->setStyleSheet("color: " + Rgb(98, 98, 98) + "; background: transparent;");
    FMenuCaption->move(32, 6);
    FMenuCaption->adjustSize();

    TSettingsEnv& env = FState.Env();
    FHelpBtn = new TApplePassiveBtnWidget(env, FHotPanel);
    FHelpBtn->setObjectName("Help_Button");
    FHelpBtn->Control().SetCaption("Help¦Pic:Hlp1");
    // The header uses fixed pixels: this button ends at 133 + 63 = 196, where the close button
    // begins, and that one ends at 222.
    FHelpBtn->setGeometry(133, 2, 63, 24);
    // A menu without a context of its own in the menu table opens the page its form names, as the
    // what's-this mode does.
    FHelpBtn->Control().OnClick = [this] {
        // A missing property converts to 0, and with 0 from both sources the click does nothing.
        const int context = FHelpContext != 0 ? FHelpContext : property("helpContext").toInt();
        if (context != 0 && OnHelpRequested) OnHelpRequested(context);
    };
    FCloseBtn = new TApplePassiveBtnWidget(env, FHotPanel);
    FCloseBtn->setObjectName("Close_Button");
    FCloseBtn->Control().SetCaption("¦Pic:Comm_Close");
    FCloseBtn->setGeometry(196, 2, 26, 24);
    // Queued: the request frees this form, which must not happen inside its own button's click.
    FCloseBtn->Control().OnClick = [this] {
        // With the form as context object, Qt drops the queued call if the form is destroyed
        // first. The callback is tested when the call runs, not when the button is clicked.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (OnCloseRequested) OnCloseRequested(FSideOfMenu2);
            },
            Qt::QueuedConnection);
    };

    // The old selector died with the old header, and SetTopPanel uses this pointer whenever it is
    // not null. With a single page it stays null.
    FSwitchPanels = nullptr;
    if (count > 1) {
        FSwitchPanels = new TApplRadioBtnsGridWidget(env, FHotPanel);
        FSwitchPanels->setObjectName("Panels_Selector");
        TApplRadioBtnsGrid& g = FSwitchPanels->Control();
        g.SetHandlerMayBeAbsent(true);
        g.SetIgnoreOffHandler(true);
        // No caption of its own: its empty label would lie over the menu's caption.
        g.SetLabelInvisible(true);
        std::vector<std::string> items;
        // Items follow the order of FMenuPanels, so item index i stands for page i + 1.
        for (TApplMenuPanelWidget* p : FMenuPanels) items.push_back(p->PanelCaption());
        FSwitchPanels->SetItems(items);
        g.SetColumns(PageSelectorColumns(count, FTwoRows));
        if (FTwoRows) {
            g.SetByString(true);
            FSwitchPanels->SetRowsHeight(0);
            FSwitchPanels->setGeometry(6, 30, 218, FSwitchPanels->height());
        } else {
            FSwitchPanels->setGeometry(6, 30, 218, 24);
        }
        // Page 2 becomes item 1, and a clamped page of 0 gives item 0 instead of -1. The index is
        // set before the handler is attached, so this first choice cannot reach SetTopPanel while
        // the header is still being built.
        g.SetInitialItemIndex(std::max(0, ClampTopPanel(FActivePanel, count) - 1));
        g.SetOnUpdateMe([this](TAppl_Switcher&) {
            if (FSwitchPanels) SetTopPanel(FSwitchPanels->Control().ItemIndex() + 1);
        });
    }
    // A child created after its parent became visible is not shown by itself, which matters when
    // the header is rebuilt on a visible form.
    FHotPanel->show();
}

void TAppleSideMenuForm::ShowSideMenuWithHot(const QRect& rect) {
    const bool right = FSideOfMenu2 == somRight;
    setStyleSheet(QString("TAppleSideMenuForm { background: %1; }").arg(right ? Rgb(239, 239, 239) : Rgb(39, 39, 39)));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, right ? QColor(239, 239, 239) : QColor(39, 39, 39));
    setPalette(pal);
    setGeometry(rect);
    // One pixel column on the inner or outer edge is left for the form's own background: at a
    // width of 230 the header covers 1 to 229 on the right side and 0 to 228 on the left.
    if (FHotPanel) FHotPanel->setGeometry(right ? 1 : 0, 0, std::max(0, width() - 1), FHotPanel->height());
    show();
    raise();
    // Comes after setGeometry because the page is sized from the form's current width and height.
    SetTopPanel(FActivePanel);
}

// Takes a page number starting at 1, limits it to the listed pages and brings that page up. The
// selector, the core's hook and ShowSideMenuWithHot all come through here.
void TAppleSideMenuForm::SetTopPanel(int np) {
    const int page = ClampTopPanel(np, PageCount());
    if (page == 0) {
        // No page is listed (every page disabled or left out): nothing to show; the page asked for is
        // kept for the menu's next opening.
        if (np > 0) FActivePanel = np;
        if (FNewTopPanel) FNewTopPanel->hide();
        // With no current page remembered, the next successful switch counts as a change and shows
        // its page, even if it is the same one as before.
        FNewTopPanel = nullptr;
        return;
    }
    FActivePanel = page;
    TApplMenuPanelWidget* p = FMenuPanels[static_cast<size_t>(page - 1)];
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::white);
    p->setPalette(pal);
    // A switch made by the selector finds the index already equal and leaves it alone; a switch
    // from elsewhere moves the selector along.
    if (FSwitchPanels && FSwitchPanels->Control().ItemIndex() != page - 1)
        FSwitchPanels->Control().SetInitialItemIndex(page - 1);
    ViewNewTopPanel(p);
    // Both calls come after the active page and the visible panel are updated, so they work with
    // the new page. They also run when the same page is selected again.
    UpdateMnemonics();
    AfterSwitchPanel();
}

void TAppleSideMenuForm::ViewNewTopPanel(TApplMenuPanelWidget* topP) {
    if (!topP) return;
    topP->SetWithoutFrame(true);
    const bool right = FSideOfMenu2 == somRight;
    const int hot = GetHotPanelHeight();
    // Done even for the page already on top, so that it follows a new form size. With a header of
    // 60 and a form height of 500, the page starts at 60 and is 440 high.
    topP->setGeometry(right ? 1 : 0, hot, std::max(0, width() - 1), std::max(0, height() - hot));
    if (topP != FNewTopPanel) {
        if (FNewTopPanel) FNewTopPanel->hide();
        FNewTopPanel = topP;
        topP->show();
        // Only the header and the visible page are linked, so the chain is rebuilt at each change
        // of page.
        RenumberTabOrder(FHotPanel, topP);
    }
}

void TAppleSideMenuForm::SetActiveSignal(int signal) {
    FActiveSignal = signal;
    // Signal 0 is stored but not announced to the form.
    if (signal != 0) ActiveSignalChanged(signal);
}

void TAppleSideMenuForm::UpdateMnemonics() {
    if (!FDestroying) ChangeFewMnemonics();
}

// Walks down through plain containers but not into editors or separate windows. Prefix "A" and
// caption "B" give "A B"; the text is built from the caption, not from the previous king-size
// label.
void TAppleSideMenuForm::AddPrefixToKingSizeLabel(QWidget* parent, const std::string& prefix) {
    if (!parent) return;
    for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* e = dynamic_cast<TApplEditorWidget*>(c))
            e->Editor().SetKingSizeLabel(prefix + " " + e->CaptionLabelText());
        else if (!c->isWindow())
            AddPrefixToKingSizeLabel(c, prefix);
    }
}

// Only the header and the visible page are resized; another page gets its geometry when
// ViewNewTopPanel brings it up.
void TAppleSideMenuForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool right = FSideOfMenu2 == somRight;
    if (FHotPanel) FHotPanel->setGeometry(right ? 1 : 0, 0, std::max(0, width() - 1), FHotPanel->height());
    if (FNewTopPanel) {
        const int hot = GetHotPanelHeight();
        FNewTopPanel->setGeometry(right ? 1 : 0, hot, std::max(0, width() - 1), std::max(0, height() - hot));
    }
}

// --- The frame ----------------------------------------------------------------------------------------------

TSideMenuFrame::TSideMenuFrame(TProgramState& st, QWidget* window) : QObject(window), FState(st), FWindow(window) {
    // The hooks capture this frame and live in the program state, so the destructor has to clear
    // them.
    TSideMenuFrameHooks& h = st.Core.SideMenus.Hooks;
    h.CreateForm = [this](int menu, int side, int page, int signal, uint8_t dis) {
        return Create(menu, side, page, signal, dis);
    };
    h.FreeForm = [this](int side) { Free(side); };
    // Without a form on that side it returns false and leaves page and signal untouched.
    h.FormPageAndSignal = [this](int side, int& page, int& signal) {
        TAppleSideMenuForm* f = Form(side);
        if (!f) return false;
        page = f->ActivePanel();
        signal = f->ActiveSignal();
        return true;
    };
    h.SetFormPage = [this](int side, int page) {
        if (TAppleSideMenuForm* f = Form(side)) f->SetTopPanel(page);
    };
    h.SetFormSignal = [this](int side, int signal) {
        if (TAppleSideMenuForm* f = Form(side)) f->SetActiveSignal(signal);
    };
}

TSideMenuFrame::~TSideMenuFrame() {
    TSideMenuFrameState& f = FState.Core.SideMenus;
    f.Hooks.CreateForm = nullptr;
    f.Hooks.FreeForm = nullptr;
    f.Hooks.FormPageAndSignal = nullptr;
    f.Hooks.SetFormPage = nullptr;
    f.Hooks.SetFormSignal = nullptr;
    f.Shown = {SMNone, SMNone};
    // Deleted at once, not through deleteLater as in Free, because the event loop may not run
    // again when the window goes down.
    for (auto& form : FForms) delete form.data();
}

// The side must be 0 or 1, as it indexes the per-side arrays. The old form is released first, so
// an invalid menu number leaves the side empty and returns false.
bool TSideMenuFrame::Create(int menu, int side, int page, int signal, uint8_t disPanels) {
    Free(side);
    if (menu < 0 || menu >= SMNone) return false;
    // A menu whose form is not built yet shows the bare frame: its header, without pages.
    TAppleSideMenuForm* form = SideMenuFormRegistered(menu) ? Factories()[static_cast<size_t>(menu)](FState, FWindow)
                                                            : new TAppleSideMenuForm(FState, FWindow);
    if (!form) return false;
    // The form's name is its section in the language file; the same menu open on the other side is its
    // second instance and shares the first one's texts.
    const TAppleSideMenuForm* other = Form(side == somRight ? somLeft : somRight);
    // For menu 0 this gives "Chan_SM_Apple", or "Chan_SM_Apple_1" if the other side already shows
    // menu 0.
    form->setObjectName(Q(std::string(SideMenuFormName(menu)) + (other && other->MenuName() == menu ? "_1" : "")));
    // Needs the object name set above and must precede BuildHotPanel, which copies the page
    // captions into the selector; a caption changed later would not reach it.
    TranslateLanguageForm(FState, *form);
    form->Prepare(static_cast<TSMKinds2>(menu), static_cast<TSideOfMenu>(side), page, signal);
    form->BuildHotPanel(disPanels);
    // The frame's callback is looked up at the moment of the request, so the owner may assign it
    // after the menu was opened.
    form->OnCloseRequested = [this](TSideOfMenu s) {
        if (OnCloseRequested) OnCloseRequested(s);
    };
    form->OnHelpRequested = [this](int context) {
        if (OnHelpRequested) OnHelpRequested(context);
    };
    FForms[static_cast<size_t>(side)] = form;
    // On a side not yet marked as used the form stays hidden until Place shows it.
    if (FUsed[static_cast<size_t>(side)]) form->ShowSideMenuWithHot(FRects[static_cast<size_t>(side)]);
    return true;
}

void TSideMenuFrame::Free(int side) {
    if (side < 0 || side > 1) return;
    TAppleSideMenuForm* f = FForms[static_cast<size_t>(side)];
    // The slot is emptied at once, while the hidden form lives until the event loop deletes it. A
    // new form can therefore take the side immediately, and code still running inside the old one
    // can finish.
    FForms[static_cast<size_t>(side)] = nullptr;
    if (f) {
        f->hide();
        f->deleteLater();
    }
}

// Rectangles and flags are kept even for a side without a form, for Create to use later. An unused
// side only hides its form, which keeps its page and signal.
void TSideMenuFrame::Place(const QRect& left, const QRect& right, bool leftUsed, bool rightUsed) {
    FRects = {left, right};
    FUsed = {leftUsed, rightUsed};
    for (int side = 0; side < 2; ++side) {
        TAppleSideMenuForm* f = Form(side);
        if (!f) continue;
        if (FUsed[static_cast<size_t>(side)])
            f->ShowSideMenuWithHot(FRects[static_cast<size_t>(side)]);
        else
            f->hide();
    }
}

}  // namespace zs::gui

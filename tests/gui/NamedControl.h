#pragma once
// A control of a form by its object name. The control classes carry no Q_OBJECT, so a typed findChild
// would match any QWidget: the children of that name are walked and the first of the asked class wins.
#include <QObject>
#include <QString>
#include <QWidget>

namespace zs::test {

template <class W>
W* Control(QWidget* root, const char* name) {
    if (!root) return nullptr;
    for (QObject* o : root->findChildren<QObject*>(QString::fromLatin1(name)))
        if (auto* w = dynamic_cast<W*>(o)) return w;
    return nullptr;
}

}  // namespace zs::test

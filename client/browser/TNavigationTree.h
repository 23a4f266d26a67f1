#pragma once

#include "TTreeModel.h"

#include <QString>

// Texts and rules of the navigation tree that need no database.
namespace NavigationTree {

// While a system's tree is built every record text carries its state.
inline const QString ActivePrefix = QStringLiteral("<常规>");
inline const QString BinnedPrefix = QStringLiteral("<删除>");
// Appended to root captions in the recycle-bin instance.
inline const QString RecycleBinSuffix = QStringLiteral("(回收站)");

// Tree images.
enum Image {
    RootImage = 0,
    RecordImage = 1,
    RecordSelectedImage = 2,
    LeafImage = 3,
    LeafSelectedImage = 4,
    RecycleBinRootImage = 5
};

// "name(key)": the key is what stands between the last "(" and the last character.
QString NodeKey(const QString& text);
QString NodeTreeName(const QString& text);
// With `state`, the prefix that the text carries while the tree is built.
QString RecordText(const QString& treeName, const QString& key, QStringView state = {});

// Removes the state prefixes and the nodes the running instance does not show:
// binned records with everything below them in the normal instance ("0"),
// active records with no binned record below them in the recycle-bin instance
// ("1"). Returns the node at position 1 afterwards, or None when fewer than two
// nodes remain.
TTreeModel::NodeId PruneTree(TTreeModel& tree, const QString& viewFlag);

} // namespace NavigationTree

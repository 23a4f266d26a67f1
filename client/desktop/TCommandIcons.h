#pragma once

#include <QIcon>

// Pictures of the cool bar's commands that the style has no standard icon
// for, drawn at 16 and at 32 pixels so that both tool-bar icon sizes are sharp.
namespace CommandIcons {

enum Glyph {
    LargeIcons, // 大图标
    SmallIcons, // 小图标
    List,       // 列表
    Details,    // 详细列表
    RowSelect,  // 整行显示
    Grid,       // 网格方式
    BackColour, // 背景颜色
    Font,       // 字体
    ToolBar,    // 工具栏
    StatusBar,  // 状态栏
    BrowseBar,  // 浏览栏
    Mail,       // 邮件
};

QIcon Icon(Glyph glyph);
// The swatch of an interface scheme: its background gradient, or the
// system's window colours for TSkins::SystemColours.
QIcon Scheme(int skin);

} // namespace CommandIcons

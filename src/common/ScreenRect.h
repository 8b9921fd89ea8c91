#pragma once
// A rectangle in pixels with exclusive right and bottom edges (as fills, text boxes and monitor bounds
// take it).
namespace zs {

struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

}  // namespace zs

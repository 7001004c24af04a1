#include <gtest/gtest.h>

#include "ui/gdi.h"

namespace {

bool Alive(HGDIOBJ object) { return GetObjectType(object) != 0; }

TEST(Gdi, OwnersDeleteTheirObjectOnceAndMovedFromOnesNothing) {
    HBRUSH first = nullptr;
    HBRUSH second = nullptr;
    {
        ui::CBrush brush(CreateSolidBrush(RGB(1, 2, 3)));
        first = brush.Get();
        ASSERT_TRUE(Alive(first));
        ui::CBrush moved(std::move(brush));
        EXPECT_FALSE(brush);
        EXPECT_EQ(moved.Get(), first);
        moved.Reset(CreateSolidBrush(RGB(4, 5, 6)));
        EXPECT_FALSE(Alive(first)) << "replacing deletes the old one";
        second = moved.Get();
        ui::CBrush assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(Alive(second));
    }
    EXPECT_FALSE(Alive(second));

    ui::CPen pen(CreatePen(PS_SOLID, 1, 0));
    HPEN kept = pen.Release();
    pen.Reset();
    EXPECT_TRUE(Alive(kept)) << "released objects are the caller's";
    DeleteObject(kept);
}

TEST(Gdi, SelectionsAndSavedStatesPutTheContextBack) {
    ui::CMemoryDC dc;
    ASSERT_TRUE(dc);
    const HGDIOBJ original_bitmap = GetCurrentObject(dc.Get(), OBJ_BITMAP);
    const HGDIOBJ original_brush = GetCurrentObject(dc.Get(), OBJ_BRUSH);
    ui::CBitmap bitmap(CreateBitmap(4, 4, 1, 32, nullptr));
    ui::CBrush brush(CreateSolidBrush(RGB(9, 9, 9)));
    {
        ui::CSelection selected(dc.Get(), bitmap.Get());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
        {
            ui::CSavedState saved(dc.Get());
            SelectObject(dc.Get(), brush.Get());
            SetViewportOrgEx(dc.Get(), -5, -7, nullptr);
        }
        POINT origin{};
        GetViewportOrgEx(dc.Get(), &origin);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), original_brush);
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), original_bitmap);
}

}  // namespace

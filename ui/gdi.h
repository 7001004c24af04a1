// Scoped GDI: each owner frees its object, device context or selection when it goes, in the reverse
// order of making. Declare a selection after the object it selects, so that the object is out of the
// context before it is deleted.
#pragma once

#include <windows.h>

#include <utility>

namespace ui {

// A GDI object (brush, pen, font, bitmap, region) deleted with DeleteObject.
template <class Handle>
class CGdiObject {
public:
    CGdiObject() = default;
    explicit CGdiObject(Handle handle) : m_handle(handle) {}
    CGdiObject(CGdiObject&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    CGdiObject& operator=(CGdiObject&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_handle, nullptr));
        return *this;
    }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    ~CGdiObject() { Reset(); }

    Handle Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void Reset(Handle handle = nullptr) {
        if (m_handle) DeleteObject(m_handle);
        m_handle = handle;
    }
    // Gives the object up without deleting it.
    Handle Release() { return std::exchange(m_handle, nullptr); }

private:
    Handle m_handle = nullptr;
};

using CBrush = CGdiObject<HBRUSH>;
using CPen = CGdiObject<HPEN>;
using CFont = CGdiObject<HFONT>;
using CBitmap = CGdiObject<HBITMAP>;
using CRegion = CGdiObject<HRGN>;

// Selects an object into a context and puts the one it replaced back.
class CSelection {
public:
    CSelection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(dc && object ? SelectObject(dc, object) : nullptr) {}
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;
    ~CSelection() {
        if (m_previous) SelectObject(m_dc, m_previous);
    }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// Saves a context's state (mapping, origins, colours, selections) and restores it.
class CSavedState {
public:
    explicit CSavedState(HDC dc) : m_dc(dc), m_saved(dc ? SaveDC(dc) : 0) {}
    CSavedState(const CSavedState&) = delete;
    CSavedState& operator=(const CSavedState&) = delete;
    ~CSavedState() {
        if (m_saved) RestoreDC(m_dc, m_saved);
    }

private:
    HDC m_dc;
    int m_saved;
};

// A memory context, compatible with `reference` (the screen when null).
class CMemoryDC {
public:
    explicit CMemoryDC(HDC reference = nullptr) : m_dc(CreateCompatibleDC(reference)) {}
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;
    ~CMemoryDC() {
        if (m_dc) DeleteDC(m_dc);
    }
    HDC Get() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    HDC m_dc;
};

// A window's client context (GetDC / ReleaseDC).
class CClientDC {
public:
    explicit CClientDC(HWND hwnd) : m_hwnd(hwnd), m_dc(GetDC(hwnd)) {}
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;
    ~CClientDC() {
        if (m_dc) ReleaseDC(m_hwnd, m_dc);
    }
    HDC Get() const { return m_dc; }

private:
    HWND m_hwnd;
    HDC m_dc;
};

// The context of a WM_PAINT (BeginPaint / EndPaint).
class CPaintDC {
public:
    explicit CPaintDC(HWND hwnd) : m_hwnd(hwnd), m_dc(BeginPaint(hwnd, &m_paint)) {}
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    ~CPaintDC() { EndPaint(m_hwnd, &m_paint); }
    HDC Get() const { return m_dc; }
    const PAINTSTRUCT& Paint() const { return m_paint; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// Fills `rect` with one colour without a brush of its own.
inline void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour) {
    const COLORREF previous = SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
}

// A 1-pixel 3-D frame on the edge of `rect`: the top and left edges in `top_left`, the right and
// bottom edges (which own the corners they share with them) in `bottom_right`.
inline void Draw3dRect(HDC dc, const RECT& rect, COLORREF top_left, COLORREF bottom_right) {
    const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    FillSolidRect(dc, RECT{l, t, r - 1, t + 1}, top_left);
    FillSolidRect(dc, RECT{l, t, l + 1, b - 1}, top_left);
    FillSolidRect(dc, RECT{r - 1, t, r, b}, bottom_right);
    FillSolidRect(dc, RECT{l, b - 1, r, b}, bottom_right);
}

}  // namespace ui

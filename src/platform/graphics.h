// The graphics services the program draws through: a BGI-style library on
// one indexed 640x480 framebuffer of colour numbers 0-15. Everything here
// works on the current Machine (machine.h); nothing here knows about a host.
#pragma once

#include <cstdint>

namespace pobo {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Line styles and the XOR put operation, as the program passes them.
constexpr std::int16_t SOLID_LINE = 0;
constexpr std::int16_t DOTTED_LINE = 1;
constexpr std::int16_t XOR_PUT = 1;

struct viewporttype {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::int16_t clip = 0;
};

// Start and stop.
void registerbgidriver();
void initgraph(std::int16_t* driver, std::int16_t* mode, const char* path);
void closegraph();
std::int16_t getmaxx();
std::int16_t getmaxy();
std::int16_t getmaxcolor();

// State.
void setcolor(std::int16_t colour);
std::int16_t getcolor();
void setbkcolor(std::int16_t colour);
std::int16_t getbkcolor();
void setfillstyle(std::int16_t pattern, std::int16_t colour);
void setlinestyle(std::int16_t style, std::uint16_t pattern, std::int16_t thickness);
void settextstyle(std::int16_t font, std::int16_t direction, std::int16_t size);
void settextjustify(std::int16_t horizontal, std::int16_t vertical);
void setusercharsize(std::int16_t mult_x, std::int16_t div_x, std::int16_t mult_y,
                     std::int16_t div_y);
void moveto(std::int16_t x, std::int16_t y);
std::int16_t getx();
std::int16_t gety();

// Outlines, in the current colour and line style.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void lineto(std::int16_t x, std::int16_t y);
void linerel(std::int16_t dx, std::int16_t dy);
void rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void circle(std::int16_t x, std::int16_t y, std::int16_t radius);
void arc(std::int16_t x, std::int16_t y, std::int16_t start_deg, std::int16_t end_deg,
         std::int16_t radius);
void ellipse(std::int16_t x, std::int16_t y, std::int16_t start_deg, std::int16_t end_deg,
             std::int16_t x_radius, std::int16_t y_radius);

// Filled shapes.
void bar(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void fillpoly(std::int16_t num_points, const std::int16_t* points);
void fillellipse(std::int16_t x, std::int16_t y, std::int16_t x_radius, std::int16_t y_radius);
void floodfill(std::int16_t x, std::int16_t y, std::int16_t border);

// Pixels and images. An image is a 4-byte header (width, height as 16-bit
// little-endian numbers) followed by one colour number per pixel.
void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour);
std::int16_t getpixel(std::int16_t x, std::int16_t y);
std::uint32_t imagesize(std::int16_t left, std::int16_t top, std::int16_t right,
                        std::int16_t bottom);
void getimage(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              void* buffer);
void putimage(std::int16_t left, std::int16_t top, const void* buffer, std::int16_t op);

// Screen and text.
void cleardevice();
void clearviewport();
void getviewsettings(viewporttype* viewport);
void outtextxy(std::int16_t x, std::int16_t y, const char* text);
std::int16_t textwidth(const char* text);

}  // namespace pobo

#pragma once

namespace vlib::MyColourIds
{

/** Read by the look-and-feel's button drawing and by path buttons. */
struct Button
{
    enum ColourIds
    {
        outlineColourId = 0x0F000000,
        outlineOnColourId = 0x0F000001,
        textDownColourId = 0x0F000002,
        textOverColourId = 0x0F000003,
        fillDownColourId = 0x0F000004,
        fillOverColourId = 0x0F000005,
        outlineDownColourId = 0x0F000006,
        outlineOverColourId = 0x0F000007
    };
};

struct PathButton
{
    enum ColourIds
    {
        buttonColourId = 0x0F000100,
        buttonOnColourId = 0x0F000101,
        pathColourOffId = 0x0F000102,
        pathColourOnId = 0x0F000103
    };
};

struct LinearBarMeter
{
    enum ColourIds
    {
        outlineColourId = 0x0F000200,
        backgroundColourId = 0x0F000201,
        barColourId = 0x0F000202,
        barBelowColourId = 0x0F000203
    };
};

/** Set on a control while the host highlights its parameter; drawn only when not fully transparent. */
enum
{
    controlHighlightColourId = 0x0FFFFFF0
};

} // namespace vlib::MyColourIds

#pragma once
#include <string>

class Painter;

// Draws one named interface picture onto a painter of its listed size; false
// when the name has no drawing (a new name in the list that the generator
// has not learnt yet).
class PictureBook {
public:
    static bool Draw(const std::string& name, Painter& p);
    // The Chinese numeral for 1..99 ("二十一").
    static std::string ChineseNumber(int n);
};

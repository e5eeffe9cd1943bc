#pragma once
// The text forms of dates, durations and level numbers the game stores and logs.
#include <cstdint>
#include <string>

#include "flow/DateTime.h"

class Converter {
public:
    static constexpr const char* DATETIMEFORMAT = "ddMMyyyy HHmmss";

    static std::string DateToString(const DateTime& t);
    // Exactly DATETIMEFORMAT, white space allowed around and between the parts;
    // anything else reads as the smallest date.
    static DateTime StringToDate(const std::string& s);
    // True when s holds a date in DATETIMEFORMAT.
    static bool TryStringToDate(const std::string& s, DateTime& out);
    static std::string SecondToTimeString(double sec);
    static std::string ToLevelStringLog(int t);
};

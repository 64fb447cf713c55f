#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The common query of one request. Device and version values are taken when
// the request is made; `uid`, the time and the signature at every attempt.
struct CommonInfos {
    int cmd = 0;
    std::string uid = "0";
    int ot = 1;
    int novelid = 3782;
    std::string vc;
    std::string vn;
    std::string chl = "hobev";
    std::string mid;
    std::string sys;
    std::string model;
    std::optional<int> lineid;
    std::string CSign;

    CommonInfos() = default;
    explicit CommonInfos(int cmdCode);

    int pl() const { return 1; }
    std::string Agent() const;
    std::string appkey() const;

    // Builds the query of a new attempt: refreshes `uid`, takes the request
    // time and signs. Every call gives a new time and so a new `CSign`.
    std::string ToString();
    // The request time of the last ToString.
    int64_t LastTime() const { return mLastTime; }
    // The request time as ToString would take it now (encrypted bodies carry it).
    static int64_t RequestTime();

private:
    int64_t mLastTime = 0;
};

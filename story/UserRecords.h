/*
 * Carries the account fields to and from JSON and tells by uid whether the record holds an
 * account.
 */
#pragma once
#include <string>

#include "engine/json/Json.h"

// The server's account record, kept in the configuration file.
struct JUserInfo {
    int uid = 0;
    std::string puid;
    std::string username;
    std::string email;
    std::string nickname;
    std::string headurl;
    std::string mobile;
    int sex = 0;
    std::string birthday;
    std::string province;
    std::string city;
    std::string signature;
    std::string vtype;
    std::string regtype;
    std::string isoauth;
    std::string actid;
    std::string astro;
    std::string vname;
    std::string vicon;
    std::string token;
    DS_JSON(uid, puid, username, email, nickname, headurl, mobile, sex, birthday, province, city, signature, vtype,
        regtype, isoauth, actid, astro, vname, vicon, token)

    bool isNull() const { return uid == 0; }
    // Not the exact opposite of isNull(): a negative uid makes both false.
    bool IsNotNull() const { return uid > 0; }
    // The reference points into this record and must not outlive it. The text is empty when both
    // names are.
    const std::string& GetName() const { return nickname.empty() ? username : nickname; }
};

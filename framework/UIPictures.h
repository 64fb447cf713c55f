#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
struct Sprite;
}

// One built-in interface picture: its name (the file under assets/ui/ without
// ".png"), its size in pixels and the nine-slice borders that keep its
// corners crisp when a panel stretches it (all zero for pictures shown whole).
struct UIPictureInfo {
    const char* name;
    int width, height;
    int left = 0, bottom = 0, right = 0, top = 0;
};

// The interface pictures the client asks for by name, in one list that the
// picture generator (tools/uiart) reads too, so the two cannot drift apart.
// Header-only data: the generator includes it without linking the framework.
class UIPictures {
public:
    // Pictures of the common panels.
    static constexpr const char* TOAST_BG = "Common/toast_bg";
    static constexpr const char* TOAST_RIGHT = "Common/toast_right_icon";
    static constexpr const char* TOAST_WRONG = "Common/toast_wrong_icon";
    static constexpr const char* DIALOG_BG = "Common/dialog_bg";
    static constexpr const char* BTN_SURE = "Common/btn_sure";
    static constexpr const char* BTN_CANCLE = "Common/btn_cancle";
    static constexpr const char* LOADING_MARK = "Common/loading_mark";
    static constexpr const char* PARTICLE_DOT = "Common/particle_dot";

    // Numbered families: the name is the prefix followed by the number.
    static constexpr const char* CHAPTER_NUMBER_PREFIX = "Read/ChapterSplash/chapter_cover_title_number";
    static constexpr int CHAPTER_NUMBER_MAX = 30; // 0 is the prologue
    static constexpr const char* ASK_DIGIT_PREFIX = "Read/Ask/read_key_words_tutorial_time_number";
    static constexpr const char* COUNTDOWN_PREFIX = "Read/pieces_loading_time"; // 1, 2, 3

    // A plain array, so adding a picture is one line.
    static constexpr UIPictureInfo All[] = {
        // Common panels
        { TOAST_BG, 96, 96, 40, 40, 40, 40 },
        { TOAST_RIGHT, 56, 56 },
        { TOAST_WRONG, 56, 56 },
        { DIALOG_BG, 160, 160, 64, 64, 64, 64 },
        { BTN_SURE, 120, 88, 44, 40, 44, 40 },
        { BTN_CANCLE, 120, 88, 44, 40, 44, 40 },
        { LOADING_MARK, 112, 112 },
        { PARTICLE_DOT, 24, 24 },
        { "Common/panel_frame", 128, 128, 48, 48, 48, 48 },
        { "Common/btn_back", 88, 88 },
        { "Common/btn_close", 72, 72 },
        { "Common/arrow_next", 48, 48 },
        { "Common/arrow_left", 64, 64 },
        { "Common/arrow_right", 64, 64 },
        { "Common/toggle_on", 96, 52 },
        { "Common/toggle_off", 96, 52 },
        { "Common/check_on", 48, 48 },
        { "Common/check_off", 48, 48 },
        { "Common/option_bg_normal", 160, 96, 56, 40, 56, 40 },
        { "Common/option_bg_selected", 160, 96, 56, 40, 56, 40 },
        { "Common/red_point", 24, 24 },
        // Reading view
        { "Read/read_acceleratel_btn", 112, 112 },
        { "Read/read_name_box_lead", 320, 80, 40, 30, 40, 30 },
        { "Read/read_name_box_other", 320, 80, 40, 30, 40, 30 },
        { "Read/read_auto_normal_btn", 112, 112 },
        { "Read/read_auto_selected_btn", 112, 112 },
        { "Read/wink_pic", 640, 320 },
        { "Read/read_key_words_refute_star", 560, 140 },
        { "Read/read_key_words_refute_success", 560, 140 },
        { "Read/read_key_words_refute_fail", 560, 140 },
        { "Read/pieces_success_prompt", 560, 140 },
        // Title bars
        { "Read/save_progress_top_label_name", 320, 96 },
        { "Read/read_progress_top_label_name", 320, 96 },
        { "Read/pieces_top_label_name", 320, 96 },
        { "Read/dialy_top_label_name", 320, 96 },
        { "Read/property_top_label_name", 320, 96 },
        { "Read/team_top_label_name", 320, 96 },
        { "Read/illustration_top_label_name", 320, 96 },
        { "Read/notes_top_label_name", 320, 96 },
        { "Read/system_top_label_name", 320, 96 },
        // Empty and error states
        { "Read/net_abnormal_icon", 240, 240 },
        { "Read/pieces_blank_icon", 240, 240 },
        { "Read/illustration_blank_icon", 240, 240 },
        // Endings and menus
        { "Read/ending_wwdx_title", 640, 180 },
        { "Read/ending_otherend_title", 640, 180 },
        { "Read/ending_end_title", 640, 180 },
        { "Read/ending_dead_title", 640, 180 },
        { "Read/ending_failure_title", 640, 180 },
        { "Read/ending_dead_bg", 960, 540 },
        { "Read/ending_failure_bg", 960, 540 },
        { "Read/main_interface_bg", 960, 540 },
        // Attributes
        { "Read/property_love_box", 240, 240 },
        { "Read/property_love_bg", 480, 160, 64, 48, 64, 48 },
        { "Read/property_spiritl_box", 240, 240 },
        { "Read/property_spiritl_bg", 480, 160, 64, 48, 64, 48 },
        // System menu
        { "Read/system_logout_icon", 88, 88 },
        // Numbered families are listed once each here for their size; see Numbered().
        { CHAPTER_NUMBER_PREFIX, 360, 120 },
        { ASK_DIGIT_PREFIX, 72, 96 },
        { COUNTDOWN_PREFIX, 200, 200 },
        { "Common/btn_primary", 120, 88, 44, 40, 44, 40 },
        { "Common/btn_secondary", 120, 88, 44, 40, 44, 40 },
        { "Common/dim_mask", 8, 8 },
        // Reading view: top menu, title card light, weather particles
        { "Read/read_top_menu_debris", 96, 96 },
        { "Read/read_top_menu_dialy", 96, 96 },
        { "Read/read_top_menu_map", 96, 96 },
        { "Read/read_top_menu_attr", 96, 96 },
        { "Read/read_top_menu_system", 96, 96 },
        { "Read/ChapterSplash/chapter_cover_light", 720, 240 },
        { "Read/weather_rain", 8, 64 },
        { "Read/weather_snow", 32, 32 },
        // Questioning: answer stones, the row of points, the clock's back, the hint
        { "Read/Ask/read_ask_stone", 440, 120 },
        { "Read/Ask/read_ask_point_hadnot", 48, 48 },
        { "Read/Ask/read_ask_point_selecting", 48, 48 },
        { "Read/Ask/read_ask_point_selected", 48, 48 },
        { "Read/Ask/read_ask_point_right", 40, 40 },
        { "Read/Ask/read_ask_point_wrong", 40, 40 },
        { "Read/Ask/read_ask_time_back", 200, 130 },
        { "Read/Ask/read_ask_tip_btn", 112, 112 },
        // Close-ups: the frame round a character's picture
        { "Read/read_special_frame", 160, 200, 48, 48, 48, 48 },
    };

    struct NumberedFamily {
        const char* prefix;
        int first, last;
    };
    static constexpr std::array<NumberedFamily, 3> Numbered { {
        { CHAPTER_NUMBER_PREFIX, 0, CHAPTER_NUMBER_MAX },
        { ASK_DIGIT_PREFIX, 0, 9 },
        { COUNTDOWN_PREFIX, 1, 3 },
    } };

    // The entry of a name, or of the numbered family it belongs to; none when unknown.
    static constexpr const UIPictureInfo* Find(std::string_view name)
    {
        for (auto& info : All)
            if (name == info.name)
                return &info;
        for (auto& family : Numbered) {
            std::string_view prefix = family.prefix;
            if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
                std::string_view digits = name.substr(prefix.size());
                bool allDigits = true;
                for (char c : digits)
                    allDigits = allDigits && c >= '0' && c <= '9';
                if (allDigits)
                    return Find(prefix);
            }
        }
        return nullptr;
    }

    // The picture with its nine-slice borders, from the built-in pictures;
    // none when it is missing (logged by the loader).
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

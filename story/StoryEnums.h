#pragma once
// The story's enumerations. Values are the numbers the story data and the
// server use; records keep them as plain ints so that unknown values survive
// a read-write round trip.

enum class eConType : int {
    Aside0 = 0,
    Dialogue1 = 1,
    Image2 = 2,
    Video3 = 3,
    PropImage10 = 10,
    Waiting20 = 20,
    Reasoning21 = 21,
    Death30 = 30,
    BranchPoint100 = 100,
    ChangeCharacter101 = 101,
    RecoverCharacter102 = 102,
    Property103 = 103,
    NameEditr104 = 104,
    UnlockCharacter105 = 105,
    SceneTrack140 = 140,
    Task150 = 150,
    Chat160 = 160,
    Answer200 = 200,
    Reply201 = 201,
};

enum class eOptionType : int {
    OPT_TYPE_NONE = 0,
    OPT_TYPE_SINGLE = 1,
    OPT_TYPE_MULTI = 2,
    OPT_TYPE_PARTNER = 3,
    OPT_TYPE_RETRY = 4,
    OPT_TYPE_ASK = 10,
};

enum class eBranchType : int {
    BRANCH_NOR = 0,
    BRANCH_COPY = 1,
    BRANCH_ASK = 2,
    BRANCH_PARTNER = 3,
    BRANCH_DEAD = 4,
    BRANCH_COMIC = 5,
    BRANCH_ADVENTURE = 6,
    BRANCH_RETRY_OPTION = 7,
    BRANCH_FINISH_EGG = 8,
    BRANCH_COPY_FINISH = 9,
};

enum class eRoleType : int {
    TYPE_ROLE_CONSTAR = 0,
    TYPE_ROLE_LEAD = 1,
    TYPE_ROLE_ROADER = 2,
};

enum class eRoleDirection : int {
    TYPE_NONE = -1,
    TYPE_LEFT = 0,
    TYPE_CENTER = 1,
    TYPE_RIGHT = 2,
};

// Negative values keep the weather that is showing.
enum class eWeatherType : int {
    TYPE_NULL = -2,
    TYPE_FOLLOW = -1,
    TYPE_CLEAR = 0,
    TYPE_SUNSHINE = 1,
    TYPE_START_NIGHT = 2,
    TYPE_SNOW = 3,
    TYPE_RAIN = 4,
};

// 0 means no transition.
enum class eOverType : int {
    TYPE_WHITE_SLOW = 1,
    TYPE_BLACK_SLOW = 2,
    TYPE_WHITE_FAST = 3,
    TYPE_BLACK_FAST = 4,
    TYPE_WHITE_PUSH = 5,
    TYPE_BLACK_PUSH = 6,
};

enum class eAddonType : int {
    TYPE_SHAKRE = 1,
    TYPE_WHITE_SHAKE = 2,
    TYPE_BLACK_SHAKE = 3,
    TYPE_OPEN_EYE = 4,
};

enum class eAskTipType : int {
    ASK_TIP_TYPE_START = 0,
    ASK_TIP_TYPE_SUC = 1,
    ASK_TIP_TYPE_FAIL = 2,
    ASK_TIP_TYPE_REASON = 3,
};

enum class eFinishType : int {
    FINISH_TYPE_PAUSE = 1,
    FINISH_TYPE_BRANCH = 2,
    FINISH_TYPE_ALL = 3,
    FINISH_TYPE_BRANCH_CONTINUE = 4,
};

enum class eSoundType : int {
    TYPE_CLICK = 0,
    TYPE_SUCCESS = 1,
    TYPE_DEBRIS_SHOW = 2,
    TYPE_MULTI_OPTION_SHOW = 3,
    TYPE_START_CLICK = 4,
    TYPE_ANY_CLICK = 5,
    TYPE_DEBRIS_CLICK = 6,
    TYPE_ASIDE = 7,
};

enum class eShareType : int {
    Web = 0,
    Pic = 1,
};

// Compares a record's int field with an enumeration value.
template <class E>
constexpr bool Is(int value, E e) { return value == static_cast<int>(e); }

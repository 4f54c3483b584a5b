#!/usr/bin/env python3
"""Writes the bundled sample armour catalogue data/varn_all_s.csv.

The pieces are invented for trying the program out and for its tests; the output is the same on
every run (fixed seed), so the tests may name rows by their values. Run from anywhere:

    python3 tools/make_sample_catalogue.py [output path]
"""

import os
import random
import sys

COLUMN_COUNT = 162
LEVELS = 7
MATERIALS_PER_LEVEL = 4
FIRST_SKILL_COLUMN = 26
BODY_REPEAT_COLUMN = 98
FIRST_MATERIAL_COLUMN = 99
NO_MATERIAL = "－"  # what the detail panel shows for an unused material position

PARTS = ["頭", "胴", "腕", "腰", "脚"]

# Position i is skill system i; the program's built-in effect table pairs with it by position.
SKILL_SYSTEMS = [
    "麻痺", "睡眠", "気絶", "毒", "抗菌", "耐雪", "気配", "体力",                    # 0-7
    "回復速度", "切れ味持続", "斬れ味", "見切り", "研ぎ師", "ガード性能",            # 8-13
    "自動防御", "投擲", "装填速度", "連射", "反動", "通常弾強化", "貫通弾強化",      # 14-20
    "散弾強化", "通常弾追加", "貫通弾追加", "散弾追加", "榴弾追加", "拡散弾追加",    # 21-26
    "状態異常強化", "爆弾強化", "腹減り", "食いしん坊", "攻撃", "防御", "加護",      # 27-33
    "聴覚保護", "盗難防止", "広域", "運搬", "耐性", "火耐性", "水耐性", "氷耐性",    # 34-41
    "雷耐性", "龍耐性", "耐暑", "耐寒", "風圧", "地図", "採取", "高速剥ぎ取り",      # 42-49
    "気まぐれ", "運気", "釣り", "探知", "回復アイテム", "調合成功率", "弾生産",      # 50-56
    "錬金", "回避性能", "逆境", "道具使用", "持久力", "装填数", "精密射撃",          # 57-63
    "大物釣り", "食事", "剥ぎ取り", "地形", "耐震", "声帯麻痺毒耐性", "肉焼き",      # 64-70
    "砲術",                                                                          # 71
]
BODY_REPEAT_LABEL = "重ね着"

BLADE_SUFFIX = ["ヘルム", "メイル", "アーム", "フォールド", "グリーヴ"]
GUN_SUFFIX = ["キャップ", "ベスト", "グラブ", "コイル", "レギンス"]
PLAIN_SUFFIX = ["兜", "胴当て", "篭手", "腰当て", "脚絆"]

# Slot counts per level; several grow with the upgrade level.
SLOT_PATTERNS = [
    [0, 0, 0, 0, 0, 0, 0],
    [1, 1, 1, 1, 1, 1, 1],
    [0, 0, 0, 1, 1, 1, 1],
    [1, 1, 1, 2, 2, 2, 2],
    [0, 0, 1, 1, 1, 2, 2],
    [2, 2, 2, 2, 2, 2, 2],
    [2, 2, 2, 2, 3, 3, 3],
    [3, 3, 3, 3, 3, 3, 3],
]

# name, rarity, classes ("both" pieces, or "blade" and/or "gun" variants), genders,
# resistances (fire, water, thunder, dragon, ice), skill profile of the blademaster and the gunner
# variant as (system, typical points), name suffixes, monster materials (None: common ones).
SETS = [
    ("ボルグ", 1, ("blade", "gun"), "both", (0, 0, 1, 0, -1),
     [(31, 3), (7, 2), (39, -2)], [(16, 2), (7, 2), (39, -2)], None, "ボルグ"),
    ("鉄骨", 1, ("both",), "both", (0, 0, 0, 0, 0),
     [(32, 2), (48, 2)], None, PLAIN_SUFFIX, None),
    ("ケトラ", 1, ("blade", "gun"), "both", (-1, 2, 0, 0, 1),
     [(40, 3), (5, 2)], [(40, 3), (17, 2)], None, "ケトラ"),
    ("ミズハ", 2, ("blade", "gun"), "both", (-2, 3, -1, 0, 1),
     [(40, 4), (52, 3), (42, -3)], [(40, 4), (19, 3), (42, -3)], None, "ミズハ"),
    ("ガルヴァ", 2, ("blade", "gun"), "both", (3, -2, 0, 0, -1),
     [(39, 4), (31, 2), (41, -3)], [(39, 4), (18, 3), (41, -3)], None, "ガルヴァ"),
    ("鋼殻", 2, ("both",), "both", (1, 1, 1, 0, 1),
     [(32, 4), (38, 2), (61, -2)], None, PLAIN_SUFFIX, None),
    ("シャルネ", 3, ("both",), "female", (0, 2, 0, 1, 2),
     [(58, 3), (54, 3), (41, 2)], None,
     ["ティアラ", "ドレス", "グローブ", "サッシュ", "ブーツ"], "シャルネ"),
    ("ザンバ", 3, ("blade",), "male", (2, 0, 0, -2, 0),
     [(31, 4), (32, 3), (58, -3)], None,
     ["大兜", "大鎧", "剛腕甲", "腰鎧", "脚鎧"], "ザンバ"),
    ("ヴォルテ", 3, ("blade", "gun"), "both", (0, -1, 4, 0, -2),
     [(42, 4), (0, 3), (43, -2)], [(42, 4), (23, 3), (43, -2)], None, "ヴォルテ"),
    ("ネフィラ", 4, ("blade", "gun"), "both", (0, 0, -2, 3, 0),
     [(3, 4), (11, 3), (39, -3)], [(3, 4), (21, 3), (39, -3)], None, "ネフィラ"),
    ("グリムロア", 4, ("blade", "gun"), "both", (-3, 0, 0, 2, 3),
     [(41, 5), (45, 3), (31, 2)], [(41, 5), (62, 3), (32, 2)], None, "グリムロア"),
    ("オルドラ", 5, ("blade", "gun"), "both", (4, -3, 0, 0, -3),
     [(39, 5), (44, 4), (31, 3), (40, -4)], [(39, 5), (44, 4), (16, 3), (40, -4)], None, "オルドラ"),
    ("フェルカ", 5, ("blade",), "both", (0, 0, 3, 0, 0),
     [(10, 4), (9, 3), (13, 2), (51, -3)], None, None, "フェルカ"),
    ("ラズヴェル", 6, ("blade", "gun"), "both", (2, 2, -3, 4, -1),
     [(43, 5), (31, 4), (32, 3), (29, -4)], [(43, 5), (19, 4), (32, 3), (29, -4)], None, "ラズヴェル"),
    ("イグニア", 6, ("gun",), "both", (5, -4, 0, 0, -4),
     None, [(39, 6), (20, 4), (62, 3), (59, -4)], None, "イグニア"),
    ("ヴァルグリム・ノクターン", 7, ("blade", "gun"), "both", (3, 3, 3, -5, 3),
     [(31, 6), (38, 4), (59, 3), (6, -4)], [(31, 6), (38, 4), (22, 3), (6, -4)], None, "ヴァルグリム"),
    ("ゼノクラウン・真", 7, ("both",), "both", (-2, -2, -2, 5, -2),
     [(32, 6), (43, 5), (33, 3), (51, -5)], None, None, "ゼノクラウン"),
]

UPGRADE_STONES = ["鍛錬石", "上鍛錬石", "極鍛錬石"]
COMMON_MATERIALS = ["鉄鉱石", "獣の骨", "丈夫な皮", "硬い甲羅"]
COMMON_RARE = "大地の結晶"


def clamp(value, low, high):
    return max(low, min(high, value))


def level_materials(rng, rarity, monster, level):
    """Four (name, count) pairs for one upgrade level, unused positions as NO_MATERIAL ×0."""
    if monster:
        parts = [monster + "の鱗", monster + "の甲殻", monster + "の牙", monster + "の尻尾"]
        rare = monster + "の宝玉"
    else:
        parts = COMMON_MATERIALS
        rare = COMMON_RARE
    if level == 0:
        used = [(name, rng.randint(1, 3 + rarity // 2)) for name in rng.sample(parts, 3)]
        extra = [name for name in COMMON_MATERIALS[:2] if name not in dict(used)]
        if extra and rng.random() < 0.4:
            used.append((rng.choice(extra), rng.randint(1, 5)))
    else:
        stone = UPGRADE_STONES[min(2, (level - 1) // 2)]
        used = [(stone, rng.randint(1, 3))]
        if level >= 3:
            used.append((rng.choice(parts), rng.randint(1, 2)))
        if level == 6:
            used.append((rare, 1))
    used = used[:MATERIALS_PER_LEVEL]
    used += [(NO_MATERIAL, 0)] * (MATERIALS_PER_LEVEL - len(used))
    return used


def level_prices(rng, rarity):
    first = rarity * 600 + rng.randint(0, 9) * 50
    return [first] + [rarity * 150 + 100 * level + rng.randint(0, 4) * 10 for level in range(1, LEVELS)]


def defence_by_level(rng, rarity):
    base = 4 * rarity - 2 + rng.randint(0, 3)
    step = 1 + rarity // 2
    return [base + step * level for level in range(LEVELS)]


def slot_pattern(rng, rarity):
    low = 0 if rarity < 3 else 1
    high = min(len(SLOT_PATTERNS) - 1, 2 + rarity)
    return list(SLOT_PATTERNS[rng.randint(low, high)])


def piece_points(rng, profile):
    """One to four systems of the set's profile, each near its typical points."""
    count = rng.randint(1, min(4, len(profile)))
    chosen = sorted(rng.sample(profile, count))
    points = {}
    for system, typical in chosen:
        value = typical + rng.randint(-1, 1)
        if typical > 0:
            value = clamp(value, 1, 7)
        else:
            value = clamp(value, -5, -1)
        points[system] = value
    # The first system of a profile is the set's theme: every piece carries it.
    theme, typical = profile[0]
    points.setdefault(theme, clamp(typical, -5, 7))
    if len(points) > 4:
        points.pop(max(s for s in points if s != theme))
    return points


def make_piece(part, name, rarity, blade, gun, male, female, resistances, points, materials_of,
               rng, slots=None, repeat=False):
    return {
        "part": part,
        "name": name,
        "defence": defence_by_level(rng, rarity),
        "slots": slots if slots is not None else slot_pattern(rng, rarity),
        "resistance": list(resistances),
        "marks": ["*" if blade else "", "*" if gun else "", "*" if male else "", "*" if female else ""],
        "rarity": rarity,
        "points": points,
        "repeat": "E" if repeat else "",
        "materials": [level_materials(rng, rarity, materials_of, level) for level in range(LEVELS)],
        "price": level_prices(rng, rarity),
    }


def set_pieces(rng):
    pieces = []
    for (name, rarity, classes, gender, resist, blade_profile, gun_profile, suffixes,
         monster) in SETS:
        male = gender in ("both", "male")
        female = gender in ("both", "female")
        for variant in classes:
            if variant == "gun":
                profile, names = gun_profile, suffixes or GUN_SUFFIX
            else:
                profile, names = blade_profile, suffixes or BLADE_SUFFIX
            for part_index, part in enumerate(PARTS):
                resistances = [clamp(r + rng.randint(-1, 1), -6, 6) if r else 0 for r in resist]
                pieces.append(make_piece(
                    part, name + names[part_index], rarity,
                    variant in ("blade", "both"), variant in ("gun", "both"), male, female,
                    resistances, piece_points(rng, profile), monster, rng))
    return pieces


def special_pieces(rng):
    """Body-repeat pieces and a pair of head pieces sharing one name."""
    def repeat_piece(part, name, rarity, points=None):
        return make_piece(part, name, rarity, True, True, True, True, [0] * 5, points or {},
                          None, rng, slots=[0, 0, 0, 1, 1, 1, 1], repeat=True)

    def steel_helm(blade):
        return make_piece("頭", "鋼の兜", 2, blade, not blade, True, True, [1, 0, 0, 0, 1],
                          {32: 3, 7: 1} if blade else {32: 3, 16: 1}, None, rng)

    return [
        repeat_piece("頭", "共鳴の額飾り", 3),
        repeat_piece("胴", "共鳴の外套", 4),
        repeat_piece("腕", "共鳴の腕輪", 3),
        repeat_piece("腰", "共鳴の帯", 3),
        repeat_piece("脚", "共鳴の足環", 3),
        steel_helm(True),
        repeat_piece("頭", "残響の髪飾り", 5),
        # Carries points of its own, which the body-repeat rule must ignore.
        repeat_piece("腕", "残響の腕輪", 5, {31: 3, 42: 2}),
        repeat_piece("腰", "残響の腰紐", 5),
        repeat_piece("脚", "残響の足環", 5),
        steel_helm(False),
    ]


def header_fields():
    fields = ["部位", "名称"]
    for level in range(1, LEVELS + 1):
        fields += ["防御力%d" % level, "スロット%d" % level]
    fields += ["火耐性", "水耐性", "雷耐性", "龍耐性", "氷耐性", "剣士", "ガンナー", "男", "女", "レア"]
    fields += SKILL_SYSTEMS + [BODY_REPEAT_LABEL]
    for level in range(1, LEVELS + 1):
        for material in range(1, MATERIALS_PER_LEVEL + 1):
            fields += ["Lv%d素材%d" % (level, material), "Lv%d個数%d" % (level, material)]
        fields.append("Lv%d価格" % level)
    return fields


def piece_fields(piece):
    fields = [piece["part"], piece["name"]]
    for level in range(LEVELS):
        fields += [str(piece["defence"][level]), str(piece["slots"][level])]
    fields += [str(r) for r in piece["resistance"]]
    fields += piece["marks"]
    fields.append(str(piece["rarity"]))
    # Systems a piece does not touch stay empty, as in hand-kept catalogues.
    fields += [str(piece["points"][s]) if s in piece["points"] else ""
               for s in range(len(SKILL_SYSTEMS))]
    fields.append(piece["repeat"])
    for level in range(LEVELS):
        for name, count in piece["materials"][level]:
            fields += [name, str(count)]
        fields.append(str(piece["price"][level]))
    return fields


def check_line(fields):
    assert len(fields) == COLUMN_COUNT, len(fields)
    for field in fields:
        assert "," not in field and "\r" not in field and "\n" not in field, field
        field.encode("cp932")


def main():
    assert len(SKILL_SYSTEMS) == 72
    assert all(len(name.encode("cp932")) <= 14 for name in SKILL_SYSTEMS)
    rng = random.Random(20240613)
    pieces = set_pieces(rng) + special_pieces(rng)

    lines = [header_fields()] + [piece_fields(piece) for piece in pieces]
    for fields in lines:
        check_line(fields)

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "varn_all_s.csv")
    data = b"".join((",".join(fields) + "\r\n").encode("cp932") for fields in lines)
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()

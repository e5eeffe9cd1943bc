# The hand-made levels that teach: each mechanism's first levels and the
# tutorial levels. Written and checked by scripts/levelkit.py. A level marked
# seed=True is the layout the climber grew the shipped level from; it is
# written only when named with --only.
N = "normal"
LEVELS = [
    # 1: right only (the first level's buttons); the first apple makes the
    # worm long enough to cross the gap.
    dict(mode=N, number=1, moves="RRRRRR", rows=[
        "0000000000",
        "0000000000",
        "0000000000",
        "3902000X00",
        "1111001111"]),
    # 2: right and up; the first climb, possible only once the apple is eaten.
    dict(mode=N, number=2, moves="RRRRUURRRRR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "0000000000X0",
        "000000111111",
        "390200111111",
        "111111111111"]),
    # 3: left, right and up; the apple behind the worm makes it long enough
    # to bridge the gap and climb the step.
    dict(mode=N, number=3, moves="LLLURRRRRRRUURRRR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "00000000000X",
        "000000001111",
        "200930001111",
        "111110011111"]),
    # 4: every direction; down through the hole, the way is below.
    dict(mode=N, number=4, moves="RRRDDLLLLL", rows=[
        "000000000",
        "000000000",
        "000000000",
        "339000000",
        "111110111",
        "000000000",
        "000000000",
        "X00000000",
        "111111111"]),
]
LEVELS += [
    # 5: two apples, one down in a dip, to grow long enough for a high step.
    dict(mode=N, number=5, moves="RRRRDRURUUURRRR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "000000000000",
        "00000000000X",
        "000000001111",
        "000000001111",
        "390200001111",
        "111112011111",
        "111111111111"]),
    # 6: the apple behind the worm makes it long enough to bridge the gap.
    dict(mode=N, number=6, moves="ULLLURRRRRRRRRRR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "000000000000",
        "20390000000X",
        "111111001111"]),
    # 7 (the spikes overlay): spikes kill; a longer worm climbs over them.
    dict(mode=N, number=7, moves="RURRDRRRRR", rows=[
        "00000000000",
        "00000000000",
        "00000000000",
        "00000000000",
        "3392h00000X",
        "11111111111"]),
    # 11: the first rock, pushed against the wall as a step.
    dict(mode=N, number=11, moves="RRURURRRRRD", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "000000111000",
        "0390501110X0",
        "111111111111"]),
    # 14: a rock pushed onto spikes covers them.
    dict(mode=N, number=14, moves="URRRRRRRRRR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "000500000000",
        "39110000000X",
        "1111hh111111",
        "111111111111"]),
    # 17: the VIP apple adds two segments at once.
    dict(mode=N, number=17, moves="ULLLURRRRRUUURRRR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "0000000000X0",
        "000000011111",
        "000000011111",
        "080390011111",
        "111111111111"]),
    # 21: a spider net holds the worm over the gap.
    dict(mode=N, number=21, moves="RRRRRRURRDR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "000000000000",
        "39000A0010X0",
        "111100011111",
        "111100011111"]),
    # 26: toxic water; the apple on the pillar makes the worm long enough.
    dict(mode=N, number=26, moves="URRRRRRRR", rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "000000000000",
        "000200000000",
        "0391000000X0",
        "111111661111",
        "111111111111"]),
    # 31: the first teleport. The worm is too short for the portal's step and
    # the apple lies beyond a wall no worm climbs: through the teleport and
    # back again, for the twins work both ways.
    dict(mode=N, number=31, moves="URRRRRULLLLLLUUL", rows=[
        "00000010000",
        "00000010000",
        "0X000010000",
        "11000010000",
        "11093f1e020",
        "11111111111"]),
    # 36: two teleport pairs. The ring on the left wall leads right, to its
    # own twin; the diamond under the block there leads up and back over to
    # the portal's side.
    dict(mode=N, number=36, moves="LLRRULUULL", rows=[
        "000010001000",
        "000010001000",
        "000010001000",
        "X00010001000",
        "110010001001",
        "000F1e931e2C",
        "111111111111"]),
    # 41: the first door: it is open only while the button is held, and it
    # cannot shut on the worm. Too short to hold the button from the doorway,
    # the worm eats the apple by the door and comes at it again.
    dict(mode=N, number=41, moves="RRRRRRULLURRRRR", doors=[[9, 4]], buttons=[[6, 4]], rows=[
        "000000000100",
        "000000000100",
        "000000000100",
        "000000002100",
        "039000M00l0X",
        "111111111111"]),
    # 42: a door hanging from its lintel, held open by a rock on the button.
    dict(mode=N, number=42, seed=True, moves="RRURRRRRURRDR", doors=[[8, 4]], buttons=[[5, 5]], rows=[
        "0000000010000",
        "0000000010000",
        "0000000010000",
        "0000000010000",
        "00000000m0000",
        "03905M000010X",
        "1111111111111"]),
    # 44: a floor door that closes into a bridge while its button is pressed.
    dict(mode=N, number=44, seed=True, moves="RRURRRRRRRRR", doors=[[6, 5]], doorsClosed=[False], buttons=[[4, 4]], rows=[
        "0000000000000",
        "0000000000000",
        "0000000000000",
        "0000000000000",
        "3905M0000000X",
        "111111o001111",
        "1111110001111"]),
    # 51: the first laser. The beam along the floor stops at the rock: down
    # behind it, push it along as a shield, and leave it under the portal's
    # block as the step up (pushed on into the gun, it is no step).
    dict(mode=N, number=51, moves="RDRRRRRRURUR", rows=[
        "000000000000",
        "000000000000",
        "0000000000X0",
        "390000000010",
        "11050000000s",
        "111111111111"]),
    # 60: the first bomb. Pass under the trigger, push the bomb to the wall,
    # then come back and bite the trigger from below, out of the blast.
    dict(mode=N, number=60, moves="RRRRULLURRRRURRR", rows=[
        "000000001000",
        "000000001000",
        "000000011000",
        "0000k0001000",
        "039K0000100X",
        "111111111111",
        "111111111111"]),
    # 66: the first slide bar. The button lies in a dip under a low roof,
    # where the worm would walk over it; down into the dip and the bar slides
    # from the far bank over the gap.
    dict(mode=N, number=66, moves="RDRURRRRRRR", bars=[[10, 5], [7, 5]], barsHorizontal=[True], rows=[
        "000000000000",
        "000000000000",
        "000000000000",
        "111111000000",
        "33900000000X",
        "1110Q1000111",
        "111111000111"]),
    # 101 (the reversed-gravity overlay): everything falls up. Hanging under
    # the floor, the worm eats the apple, falls up through the gap to the
    # ceiling and reaches down to the portal.
    dict(mode=N, number=101, flip=True, moves="RRRRRDDDLLLLLUUULL", rows=[
        "000000000000",
        "339020000000",
        "111111101111",
        "000000000000",
        "X00000000000",
        "110000000000",
        "110000000000",
        "110000000000",
        "111111111111"]),
]
LEVELS += [
    # 52: a beam along the floor from a gun on the left wall; a rock dropped into it.
    dict(mode=N, number=52, seed=True, moves="URRRRRRRRRR", rows=[
        "000000000000",
        "000000000000",
        "093500000000",
        "111111000000",
        "t0000000000X",
        "111111111111"]),
]

# 第二卷：停摆的怀表

=== r2 第二卷 停摆的怀表 intro="每个人都有一段说不清的时间。"

== c3 证词 session intro="学徒、船行老板，和一张不见了的地契。" diary="学徒阿烛说出了师父那晚的去向；码头上那个戴礼帽的男人，原来是船行老板顾明远。"
@bg bg/workshop.png
@music bgm/rain_night.mp3
@weather rain
@over white_slow
沈家的钟表铺挤在一条窄巷里，满墙的钟各走各的，没有一只是准的。
@unlock 阿烛
@stage 阿烛:scared:front 沈青禾:sad
@voice voice/azhu_01.mp3
阿烛(scared)：小姐，我、我真的什么都不知道……
沈青禾(sad)：阿烛，爸爸那天晚上出门前，跟你说过什么？
阿烛(scared)：{clue:5}师父揣着那张地契，说要去钟楼“见一个人”。{/clue}他说，见完了，这铺子就保住了。
陆沉(think)：地契现在在哪里？
阿烛：不见了。巡警翻遍了师父的口袋，只找到一只摔坏的怀表。
@prop props/watch.png
@close 沈青禾
沈青禾把那只怀表放在你的手心。{clue:3}表壳碎了，指针停在十一点十分。{/clue}
陆沉：铺子里有没有锁起来的抽屉？ #drawer
@choice retry
* [brass] 黄铜钥匙
  reply 锁孔卡住了，钥匙拧不动。
* [iron] 铁钥匙
  reply 钥匙断在了锁孔里。你只好换一把。
* [small] 挂在怀表链上的小钥匙
  right
  reply 抽屉“咔嗒”一声弹开了，里面是一封没写完的信。
@bg bg/harbor.png
@music bgm/tension.mp3
@weather night
@over black_push
@stage
你们赶到码头时，雾已经浓得看不见船灯了。
@stage 戴礼帽的男人:smile:front 陆沉
@voice voice/guming_01.mp3
戴礼帽的男人(smile)：这么晚了，两位是来坐船的？
巡警：顾老板，这两位是来问沈师傅的事。
@rename 戴礼帽的男人 顾明远
顾明远(smile)：沈师傅的事我听说了，可惜啊。那晚十二点整，我正在码头和船老大对账，满船的人都看见了。
他抬手扶了扶礼帽，{clue:4}西装口袋里露出半卷透明的钓鱼线。{/clue}
陆沉：顾老板也钓鱼？
顾明远(smile)：夜钓，雾港的鳗鱼只在半夜咬钩。怎么，侦探先生也有兴趣？
@chat 巡警在一旁小声嘀咕：“顾老板的不在场证明，可是一船人作的证。”
沈青禾拉了拉你的袖子。
沈青禾(sad)：我想回铺子里再看看。阿烛说，后院的旧工坊里，还有父亲留下的东西。
陆沉：谁陪我去钟楼复查？ #partner
@choice partner
* [qinghe] 沈青禾
  reply 沈青禾：我跟你去。那是我父亲死去的地方，我要亲眼看明白。
  effect 2+1
* [azhu] 阿烛
  reply 阿烛(scared)：我……我去。师父的钟，我也会修。
@branchpoint workshop1 if=chose:partner.azhu
@bg black
@over black_slow
天快亮的时候，你把所有的证词摊在桌上，一条一条地对。
@next c4

== workshop1 旧工坊 branch=workshop intro="学徒的记忆里，那一夜多了一个人。"
@restore 戴礼帽的男人
@bg bg/corridor.png
@music bgm/tower.mp3
@weather clear
@over white_fast
@stage 阿烛:scared
穿过后院的长廊，一盏油灯在尽头摇摇晃晃。阿烛提着灯，走得很慢。
阿烛(scared)：那天晚上，我其实看见师父出门了。{split}还看见一个人在巷口等他。
@stage 戴礼帽的男人 阿烛:scared:front
阿烛(scared)：那人戴着礼帽，看不清脸，手里拎着一只钓竿。
陆沉(think)：……你为什么不早说？
阿烛(scared)：他往我手里塞了一块银元，说我什么都没看见。
@ending continue next=c4 title=旧工坊 intro="阿烛终于说出了那一夜看见的人。回到正题吧。"

== c4 对质 type=ask intro="在钟室里，和顾明远当面对质。"
@rename 戴礼帽的男人 顾明远
@bg bg/clock_room.png
@music bgm/tension.mp3
@weather night
@over black_push
@stage 顾明远:smile:front 陆沉:think
顾明远(smile)：侦探先生把我请到这儿来，总不会是为了看钟吧？
顾明远(smile)：钟室的门是从里面闩上的，这总不假吧？ #ask1
@choice ask time=50
* [a1] 门闩上有细线的勒痕
  right
  answer 陆沉：门闩上的勒痕，是细线从门缝里拉过留下的。门是从外面闩上的。
* [a2] 守钟人喝醉了
  answer 陆沉：守钟人那晚喝醉了……
* [a3] 天窗是开着的
  answer 陆沉：天窗开着，有人可以从阁楼爬进来。
顾明远(smile)：就算是这样，那晚十二点整，我在码头，一船人都看见了。 #ask2
@choice ask time=50
* [b1] 沈伯钧午夜前就死了
  right
  answer 陆沉：他的怀表停在十一点十分。你的不在场证明，证明的是一个他早已死去的时刻。
* [b2] 船上的人收了你的钱
  answer 陆沉：船上的人，都是你的伙计吧？
* [b3] 码头离钟楼很近
  answer 陆沉：码头离钟楼不过一刻钟的路。
顾明远收起了笑。
顾明远：那第十三声钟响又怎么说？难道是鬼敲的？ #ask3
@choice ask time=50
* [c1] 是钟锤扯断细线的声音
  right
  answer 陆沉：你把细线的一头系在门闩上，另一头挂在钟锤上。午夜钟响，钟锤带着线拉上了门闩，线绷断，打在铜钟上——那就是第十三声。
* [c2] 是守钟人敲的
  answer 陆沉：是守钟人喝醉了，多敲了一下。
* [c3] 是大钟坏了
  answer 陆沉：大钟年久失修，自己多敲了一声。
@askhint ask1 options=a2
@askfail if=askwrong:2 title=对质失败 intro="顾明远整了整礼帽，从容地走出了钟室。你还差一点点。"
@next c5

== c5 第十三声 session intro="真相，在午夜之前。" diary="你拆穿了顾明远的诡计。第十三声钟响，是一根细线绷断的声音。"
@bg bg/clock_room.png
@music bgm/tension.mp3
@weather clear
@stage 顾明远 陆沉:think:front 沈青禾:sad
钟室里安静得只剩下钟摆的声音。
@reason 1 现在，把线索连起来：门闩、第十三声、停摆的怀表。 wrongtitle=还差一点 wrong="这几条线索连不起来。想想：门是什么时候闩上的？"
@bg white
@over white_slow
@addon white_shake
@stage
十一点十分，沈伯钧在这里倒下。地契被人从他的口袋里拿走。
@bg white
细线穿过门缝，一头系住门闩，一头挂上钟锤。然后，凶手下楼，走向码头的人群。
@bg black
@over black_fast
@addon black_shake
午夜。钟锤落下，门闩合上，细线绷断——第十三声。
@bg bg/clock_room.png
@over white_push
@addon open_eye
@stage 顾明远 陆沉:think:front 沈青禾:sad
顾明远的手垂了下来，那半卷钓鱼线从他的口袋里滑落，滚到了你的脚边。
@sound sfx/bell.mp3
沈青禾(sad)：爸爸……
@music bgm/ending.mp3
@weather sun
@bg bg/harbor.png
@over black_slow
@stage 沈青禾:normal:front:skin=mourning 陆沉
雨停了。第二天的雾港，难得出了太阳。
沈青禾：钟楼的钟，我会学着修。爸爸说过，钟只要有人照看，就不会停。
@credits {big}雾港钟声{/big}
@credits 故事 · 侦探社编辑部
@credits 感谢你读到这里。
@ending all title=第十三声 intro="真相大白。沈青禾接过了父亲的工具箱。" egg=egg1

== egg1 彩蛋：一封没写完的信 egg intro="抽屉里的那封信。"
@bg bg/workshop.png
@music bgm/rain_night.mp3
@weather clear
@over white_fast
青禾：
等这件事了结，爸爸带你去钟楼顶上看一次日出。
那里的风很大，可是能看见整个雾港。
信写到这里，就停住了。

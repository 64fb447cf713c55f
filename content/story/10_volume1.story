# 第一卷：第十三声

=== r1 第一卷 第十三声 intro="雨夜，一位年轻女子敲开了侦探社的门。"

== c1 雨夜来客 session fatime="民国二十三年 秋" intro="雨夜，沈青禾带来了父亲的死讯。" diary="沈青禾冒雨来到侦探社：她的父亲，修钟匠沈伯钧，死在了从里面闩上的钟室里。她不相信那是意外。"
@bg bg/office_rain.png
@music bgm/rain_night.mp3
@weather rain
@over black_slow
@sound sfx/rain.mp3
雾港的秋雨下到第三天，码头的汽笛声都被泡得发闷。
侦探社的招牌在风里吱呀作响，墙上的挂钟刚走过九点。
@sound sfx/knock.mp3
@addon shake
门被敲响了，三下，很急。
@stage 沈青禾:sad:front
@voice voice/qinghe_01.mp3
沈青禾(sad)：请问……这里是陆沉先生的侦探社吗？ #qinghe_arrive
她的伞早就被风掀翻了，头发贴在额角，手里却紧紧攥着一个油纸包。
@naming 陆沉 请写下侦探的名字
@stage 陆沉 沈青禾:sad:front
@voice voice/luchen_01.mp3
陆沉：我就是。先进来，把门关上，雨要进屋了。
沈青禾(sad)：我父亲叫沈伯钧，是修钟楼大钟的钟表匠。今天早上，有人发现他死在了钟室里。
沈青禾(sad)：钟室的门是从里面闩上的，巡警说他是半夜上去调钟，失足撞在了齿轮上。
@close 沈青禾
陆沉(think)：可你不信。
沈青禾(sad)：他修了一辈子的钟，闭着眼睛都不会碰到齿轮。{split}而且……昨夜的钟，敲了十三下。
@over white_fast
@addon white_shake
@sound sfx/bell.mp3
窗外远远传来钟楼的报时声。一下，又一下，像是有人在雾里数着什么。
陆沉：你打算让我怎么帮你？ #take_case
@choice single time=15
* [now] 现在就去钟楼
  reply 沈青禾：谢谢你。我带你去，钟楼的钥匙在守钟人那里。
  effect 2+1
* [tea] 先请她喝杯热茶，把事情从头讲一遍
  reply 沈青禾(sad)：……好。我已经一整天没有坐下来了。
  effect 2+1 1+1
* [money] 先谈谈委托费
  reply 沈青禾(sad)：我……我会想办法凑齐的。
  effect 2-1
@check 1+1
窗外的雨声忽然小了些。你定了定神，觉得脑子清楚了一些。
沈青禾：父亲出门前说，要去钟楼“见一个人”。他从来不在夜里上楼的。
@video video/bell_tower.mp4
@bg bg/street_rain.png
@over black_fast
@stage
你们撑着一把伞，走进了被雨打湿的长街。煤气灯一盏接一盏，照不透雾。
@sound sfx/footsteps.mp3
@scenetrack 长街尽头，钟楼的影子在雾里若隐若现。
石板路的尽头，钟楼像一根黑色的指针，直直地指着天。
@next c2

== c2 钟楼 session intro="守钟人、门闩和一只停摆的表。" diary="你们在钟楼见到了守钟人。钟室的门闩上留着一道细细的勒痕；那一夜的第十三声钟响，听起来并不像钟锤。"
@bg bg/tower_outside.png
@music bgm/tower.mp3
@weather night
@over white_slow
钟楼底层的门虚掩着，一股潮湿的铁锈味从门缝里渗出来。
@unlock 守钟人
@stage 守钟人:angry 沈青禾
@voice voice/laowei_01.mp3
守钟人(angry)：又是来看热闹的？巡警都查完了，还有什么好看。
沈青禾：他是我请来的侦探。魏伯，让他上去看看吧。
守钟人：哼。钥匙给你们，别碰大钟的摆。
@rename 守钟人 魏长庚
沈青禾悄悄告诉你，守钟人的本名叫魏长庚，在钟楼里住了三十年。
他走路有点晃，靠近的时候，你闻到一股劣质烧酒的味道。{clue:6}他说自己十点就睡死了，什么也没听见。{/clue}
@task 调查钟室
@bg bg/clock_room.png
@music bgm/tension.mp3
@over black_push
@stage 陆沉:think 沈青禾:sad
@alt 钟室比你想的还要小。巨大的齿轮占满了半面墙，有一处被擦得格外干净。
钟室比你想的还要小。巨大的齿轮占满了半面墙，黄铜的齿牙上还留着一片暗色。
沈青禾(sad)：就是这里……他们说，他是撞在这组齿轮上的。
陆沉(think)：先看哪里？ #search
@choice multi
* [bolt] 门闩
* [gear] 齿轮
* [window] 天窗
@result bolt,gear ordered
  reply 陆沉(think)：门闩先看，再看齿轮——凶手最在意的，一定是这扇门。
  effect 1+1
@result bolt,window
  reply 陆沉：门闩和天窗，出入口只有这两处。
@result *
  reply 陆沉(think)：一样一样来吧。
@prop props/bolt.png
你蹲下来看那根门闩。{clue:2}铜舌上有一道极细的新勒痕，像是被细线来回拉过。{/clue}
陆沉：门是从里面闩上的没错。可是“从里面闩上”和“人在里面闩上”，不是一回事。
天窗上方的阁楼黑洞洞的，隐约能听见什么东西在风里晃荡。
陆沉：要上去看看吗？ #attic_ask
@choice single
* [up] 爬上阁楼
  reply 沈青禾(sad)：小心些，那上面的木头早就朽了。
  goto attic1
* [stay] 先把钟室看完
  reply 陆沉：阁楼跑不了。先把眼前的东西看清楚。
@image props/tower_plan.png
你掏出笔记本，把钟室的格局画了下来：一扇门，一扇天窗，一座钟。 #after_attic
@over white_push
@addon black_shake
@sound sfx/gear.mp3
大钟忽然“咔哒”一声，齿轮转动起来，整座钟室都跟着颤了一下。
陆沉(think)：要不要凑近去看那组齿轮？ #gear_close
@choice single time=10
* [look] 凑近去看
  reply 齿轮从你鼻尖前擦过，你的后背一下子全是冷汗。
  effect 1-3
* [back] 退后一步
  reply 陆沉：不急，等它停下。
@waiting 你屏住呼吸，数着齿牙转过的声音。
@stage 守钟人:angry 陆沉:think:front
守钟人：看够了没有？天亮之前，我还得给大钟上弦。
陆沉：魏伯，昨夜钟敲了几下？
@voice voice/laowei_02.mp3
守钟人(angry)：十三下！我听得清清楚楚。{clue:1}最后那一声又闷又短，不像锤子敲的。{/clue}
陆沉(think)：你不是说，十点就睡死了吗？
守钟人愣了一下，把酒葫芦往身后藏了藏，再也不肯开口。
@next c3

== attic1 阁楼的暗影 branch=attic type=adventure intro="阁楼里，有人留下了东西。"
@bg bg/attic.png
@music bgm/tension.mp3
@weather clear
@over black_slow
@addon open_eye
你踩着摇晃的梯子爬上阁楼。黑暗里，只有钟摆一下一下地从你身边荡过。
梁上挂着一截断掉的细线，在穿堂风里轻轻打着转。
@sound sfx/creak.mp3
@addon shake
脚下的木板“咔”地裂开了一道缝！ #beam
@choice single time=8
* [grab] 抓住横梁
  reply 你死死抱住横梁，整个人悬在半空，好半天才爬回梯子上。
  effect 1-1
* [jump] 往下跳
  reply 你纵身一跃——黑暗里，钟摆迎面荡了过来。
  effect 1-2
@fail if=chose:beam.jump title=坠落 intro="你没能看见阁楼里藏着的东西。下一次，也许该抓住点什么。"
你攥着那截细线回到了钟室。线很结实，是码头上钓海鱼用的那种。
@next c2 at=after_attic

== dead_fog 雾中坠落 type=dead intro="精神力耗尽。"
@bg black
@music clear
@over black_fast
@die 你的眼前一阵发黑，齿轮的轰鸣声越来越远……
@credits 你倒在了冰冷的钟室里，再也没能听见第十四声钟响。
@death title=你倒在了钟声里 intro="精神力耗尽了。回到钟室，再来一次吧。" revive=c2 at=gear_close

# 《雾港钟声》—— 故事的设定：小说、人物、属性、线索、推理与故事线。
# 每个文件按文件名顺序读入；人物要先声明，台词才认得出说话的人。

@novel 3782 title=雾港钟声 lead=1 tags=推理,民国,密室 intro="雾港的老钟楼在午夜敲响了第十三声。第二天清晨，修钟匠沈伯钧死在了从里面闩上的钟室里。"
@version res=1 dat=1
@config copyright="雾港钟声 · 示例故事" dlcid=2 harmonious=0
@rewards revive=ad askhint=ad reasonhint=ad slot=ad
@slots free=3 max=6

# 人物：id 名字 身份 骨骼 表情 …
@role 1 陆沉 lead spine=luchen emoji=normal sex=男 age=29 cloimg=clo/luchen.png intro="在雾港开了一间小小侦探社的年轻人，记性好，嘴却不饶人。"
@role 2 沈青禾 costar spine=qinghe emoji=normal skin=default sex=女 age=22 cloimg=clo/qinghe.png intro="修钟匠沈伯钧的独女，在邮局做译电员。"
@role 3 阿烛 costar spine=azhu emoji=normal sex=男 age=17 cloimg=clo/azhu.png intro="沈伯钧收留的学徒，手巧，胆子小。"
@role 4 守钟人 costar aka=魏长庚 spine=laowei emoji=normal sex=男 age=58 cloimg=clo/laowei.png intro="在钟楼里住了三十年的老人，没人记得他的本名。"
@role 5 戴礼帽的男人 costar aka=顾明远 spine=guming emoji=normal sex=男 age=41 cloimg=clo/guming.png intro="码头上人人都认得的船行老板，出手阔绰。"
@role 6 巡警 passer spine=xunjing intro="码头派出所的年轻巡警。"

# 属性：读者自己的精神力，降到 0 就会在雾里失足。
@attr 1 精神力 initial=3 max=5 skin=2 deathat=0 death=dead_fog
@attr 2 好感 role=2 initial=1 max=5 skin=1

# 线索碎片：{clue:N} 在正文里标出，读者点中即可收集。
@clue 1 role=4 钟楼的钟那一夜敲了十三下，最后一声又闷又短，不像锤子敲的。
@clue 2 门闩的铜舌上有一道极细的新勒痕，像是被细线来回拉过。
@clue 3 role=2 沈伯钧的怀表表壳碎了，指针停在十一点十分。
@clue 4 role=5 顾明远的西装口袋里露出半卷透明的钓鱼线。
@clue 5 role=3 阿烛说，师父那晚揣着地契，说要去钟楼“见一个人”。
@clue 6 role=4 守钟人身上一股酒气，说自己十点就睡死了。

# 推理：按顺序选对碎片，才算想通。
@deduction 1 clues=2,1,3 title=午夜之前的死亡 cont="门闩是有人在门外用细线拉上的，第十三声钟响是细线被钟锤扯断的声音。怀表停在十一点十分——沈伯钧在午夜之前就已经死了，午夜那一刻闩门的不是他。"

# 故事线：0 是正篇，2 是要分享才能解锁的番外。
@line 0 start=c1
@line 2 start=side1 share title="雾港钟声 · 番外" intro="守钟人的那一夜，还藏着一件谁也不知道的事。" img=share/side.png url=https://example.invalid/fog-harbor

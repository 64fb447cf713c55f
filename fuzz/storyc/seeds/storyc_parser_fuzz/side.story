# 番外：守钟人的夜（分享后解锁）

=== r3 番外 守钟人的夜 intro="那一夜，魏长庚并没有睡着。"

== side1 守钟人的夜 session intro="魏长庚的那一夜。" diary="守钟人其实听见了楼上的争吵，却因为害怕，一直没有说出口。"
@bg bg/tower_outside.png
@music bgm/tower.mp3
@weather snow
@over black_slow
那是雾港三十年来第一场早雪。
@stage 守钟人:angry:front
守钟人：十一点多，楼上吵起来了。我听见沈师傅在喊“这张地契你拿不走”。
守钟人：然后就没有声音了。我端着酒，在楼梯口坐了一整夜。
@unlock 守钟人
守钟人：要是我那时候上去看一眼……
雪落在钟楼的尖顶上，很快就化了。
@ending all title=守钟人的夜 intro="有些钟声，一个人要听一辈子。"

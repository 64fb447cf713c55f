# Every reward behind a rewarded clip: a questioning hint, a reasoning hint,
# a revive after a deadly check, an extra save slot, and a section whose
# diary continues it.
@novel 3782 title=奖励之书 lead=1
@rewards revive=ad askhint=ad reasonhint=ad slot=ad
@slots free=1 max=3
@role 1 林默 lead
@role 2 苏晚
@attr 1 精神力 initial=3 max=5 skin=2 deathat=0 death=dead
@clue 1 role=2 一把湿漉漉的钥匙
@deduction 1 clues=1 title=钥匙 cont=有人冒雨回来过。
@line 0 start=c1

=== r1 第一卷 雨夜
== c1 来客 session intro=雨夜来客。
桌上有{clue:1}一把湿漉漉的钥匙{/clue}。 #key
@reason 1 钥匙说明了什么？ #think
@next q1

== q1 对质 type=ask
苏晚：门是从里面闩上的？ #ask
@choice ask time=50
* [a1] 门外有勒痕
  right
  answer 林默：门是从外面闩上的。
* [a2] 她在说谎
  answer 林默：你在说谎。
* [a3] 窗开着
  answer 林默：窗开着。
问完了。 #asked
@next c2

== c2 雾里
雾很大。 #fog
@check 1-9 #fall
不该读到这一句。 #never
@ending all title=终 intro=完。

== dead 倒下 type=dead
@die 你倒下了。
@death title=倒下 revive=c2 at=fog

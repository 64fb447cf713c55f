# Choices against the server: a single choice with its replies, a multiple
# choice answered by the order of its picks, and a timed choice.
@novel 3782 title=选择之书 lead=1
@role 1 林默 lead
@role 2 苏晚
@line 0 start=c1

=== r1 第一卷 门
== c1 来人
门口站着一个人。 #door
@choice single
* [ask] 问他是谁
  reply 苏晚：是我。
  reply 他没有再说话。
* [leave] 走开
  reply 你走开了。
雨停了。 #after_door
苏晚：先查哪里？ #search
@choice multi
* [study] 书房
* [kitchen] 厨房
* [garden] 花园
@result study,kitchen,garden ordered
  reply 三处都查过了。
@result *
  reply 随便看了看。
苏晚：快选！ #hurry
@choice single time=2
* [left] 左边
  reply 你选了左边。
* [right] 右边
  reply 你选了右边。
都结束了。 #done
@ending all title=终 intro=完。

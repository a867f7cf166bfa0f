cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += max((a & 3838531994u), (c - uniforms[3].z));
  a ^= array[(id ^ d) & 3];
  [branch] if ((((u << (uniforms[1].z & 31)) ^ (v % (uniforms[1].z | 2))) & 1) == 0) {
    a = c;
    b = ((((a ^ a) & 1) == 0 ? a : a) - (a & 16u));
    [branch] if (int((v >= a ? u : c)) >= int(uniforms[id & 3].w)) {
      [branch] if (int((u >= v ? v : u)) >= int((uniforms[1].z | 2273632809u))) {
        { precise uint t = (min(max(float(a), 0.5), (-1.0 + float(u))) >= 3.25 ? b : 2593556032u); b += t; }
      }
      [branch] if ((id & 7) < 4) {
        { uint t = d; d = c; c = t; }
      } else {
        { precise uint t = uint(int(min((frac(abs((float(a & 0xFFFF) * 0.25)))), (round(float(c)))))); a ^= t; }
        c ^= (firstbithigh(max(uniforms[2].z, id)));
        { precise uint t = b; b = t; }
        { precise uint t = uint(((float(int(a)) - float(int(id))) * ((float(b & 0xFFFF) * 0.25) * float(int(c))))); a ^= t; }
      }
      [branch] if (int((int(v) >= int(u) ? uniforms[3].z : u)) < int(uniforms[u & 3].w)) {
        b ^= ((countbits(id)) | 5u);
        u ^= (uniforms[u & 3].w & 32u);
        [branch] if (int(u) >= int(uniforms[v & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[b & 3] = max(((c & 3) != (d & 3) ? d : b), (v << (4294967280u & 31)));
      }
      array[b & 3] = c;
    }
    d = min(array[c & 3], v);
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((c & 3) != (id & 3)) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (int((~c)) >= int(array[a & 3])) { a = c; continue; }
        [branch] if (uint(max(int(c), int(1u))) < min(b, b)) { { uint t = c; c = a; a = t; } continue; }
      } }
      [branch] if ((((id << (1474253167u & 31)) ^ c) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((firstbithigh(i0)) >= (-uniforms[0].z)) { array[(a * id) & 3] = id; continue; }
        [branch] if ((id & 7) < 6) { break; }
        [branch] if (int((v ^ id)) >= int((b / (1749472020u | 1)))) { { precise uint t = asuint(clamp(1e30, -1e30, 1e30)); c ^= t; } continue; }
      } }
    } else {
      [branch] if ((((uint(abs(int(b)))) ^ (id * b)) & 1) == 0) {
        c ^= (((c ^ (b - d)) & 1) == 0 ? b : uint(max(int(b), int(641u))));
      } else {
        a += (id - 2u);
        u = (firstbithigh((int(uniforms[3].z) >= int(v) ? i0 : u)));
        [branch] if (int((reversebits(d))) < int((uniforms[0].z | 971121933u))) { { uint t = a; a = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = uint(-0.0); d = t; }
      }
      { precise uint t = array[(countbits(b)) & 3]; d = t; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

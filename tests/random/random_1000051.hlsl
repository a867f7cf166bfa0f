cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = u;
  [branch] if (((~uniforms[2].z) & 3) != (u & 3)) {
    [branch] if (array[id & 3] < uniforms[id & 3].w) {
      c += uint(min(int((u % (2147483647u | 2))), int((int(c) >= int(d) ? d : a))));
      a = (array[b & 3] / (uint(min(int(u), int(u))) | 1));
      [branch] if (int((a << (a & 31))) >= int((((u ^ b) & 1) == 0 ? c : d))) {
        v += v;
      }
    }
  }
  d = c;
  [branch] if (int(v) >= int((uniforms[1].z | v))) {
    a += (b + 622068235u);
    b += (-(b ^ 4101602783u));
    d = ((((b / (233260258u | 1)) ^ max(d, a)) & 1) == 0 ? (d ^ 3126024676u) : c);
  } else {
    c ^= min(min(v, id), 7u);
    [branch] if (int(uniforms[b & 3].w) < int(max(d, 65u))) {
      d ^= min((c << (c & 31)), 255u);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d ^= array[(a % (1464982427u | 2)) & 3];
        array[(c * d) & 3] = ((-b) ^ uint(max(int(id), int(id))));
        b += uniforms[3].z;
        { uint old; InterlockedOr(slots[id], (firstbithigh(a)), old); d ^= old; }
      } }
      [branch] if ((((reversebits(b)) ^ (id << (u & 31))) & 1) == 0) {
        u ^= ((-u) & ((u & 3) != (uniforms[1].z & 3) ? u : u));
        b = ((c ^ 1660279625u) ^ (b | d));
      }
    }
    b ^= ((countbits(a)) >> (65u & 31));
  }
  [forcecase] switch ((u + u) & 7) {
  case 2: {
    u ^= ((v ^ u) % ((uniforms[0].z / (v | 1)) | 2));
    break;
  }
  case 0: {
    b = ((b >> (2764767523u & 31)) ^ (c ^ 641u));
    [branch] if (int((u % (1370307715u | 2))) < int(min(u, 31u))) {
      v ^= max(uniforms[0].z, uint(max(int(v), int(v))));
      [branch] if ((v - v) >= uint(min(int(u), int(3487888602u)))) { c = ((c * b) | 1681282386u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  default:
  case 3: {
    { uint old; InterlockedOr(slots[id], uint(min(int(d), int(a))), old); d ^= old; }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= uint(min(int((uint(abs(int(a))))), int((c >> (d & 31)))));
  d = ((c ^ 872756512u) % ((c ^ 7u) | 2));
  array[uint(min(int(a), int(uniforms[0].z))) & 3] = ((d >> (4118231041u & 31)) + (d << (64u & 31)));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    d += (countbits(uint(max(int(c), int(c)))));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((id & 7) < 3) { array[id & 3] = ((firstbithigh(id)) >= (c << (641u & 31)) ? uniforms[d & 3].w : ((i1 & 3) != (d & 3) ? d : c)); continue; }
    } }
    [branch] if ((uint(min(int(uniforms[2].z), int(u))) & 3) != ((u % (i0 | 2)) & 3)) { continue; }
  } }
  b ^= array[(b >> (v & 31)) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += ((u << (c & 31)) & (id & d));
  [branch] if ((((uniforms[0].z + v) ^ (firstbithigh(uniforms[2].z))) & 1) == 0) {
    v ^= u;
    a ^= (v + (a << (d & 31)));
  }
  v ^= uniforms[3].z;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((int(a) >= int(c) ? c : a)) < int(a)) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b += ((((b ^ b) & 1) == 0 ? c : a) >> (1917649193u & 31));
        [branch] if (int((id % (id | 2))) < int((countbits(id)))) { continue; }
        a += (array[a & 3] | 0u);
      } }
      [branch] if (b < (id ^ a)) { d ^= (firstbitlow(id)); continue; }
    } else {
      a ^= id;
      [forcecase] switch ((v ^ d) & 7) {
      case 1: {
        c ^= a;
        break;
      }
      case 7:
      case 0: {
        [branch] if ((((a ^ v) ^ min(c, b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(b - 1024682686u) & 3] = ((min(uniforms[1].z, 3219722443u) & 3) != ((d ^ id) & 3) ? (uint(abs(int(v)))) : max(id, 2805528181u));
        break;
      }
      }
    }
  } }
  b ^= uint(int(a) >> ((a >= b ? u : b) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 40;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

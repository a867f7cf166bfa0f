cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    v = ((uniforms[2].z << (2957842780u & 31)) << ((reversebits(uniforms[3].z)) & 31));
    c = ((a / (c | 1)) % (uint(min(int(a), int(1608358067u))) | 2));
    [branch] if ((~i0) >= (uint(abs(int(uniforms[1].z))))) { discard; }
  } }
  v ^= uint(min(int((((v ^ uniforms[3].z) & 1) == 0 ? u : uniforms[3].z)), int(255u)));
  array[uint(max(int(uniforms[3].z), int(d))) & 3] = (int((d << (u & 31))) < int((b & 1185347702u)) ? array[u & 3] : (b / (3250994562u | 1)));
  v += (uint(min(int(u), int(u))) >= uniforms[3].z ? (v >> (1u & 31)) : uint(min(int(u), int(v))));
  { uint old; InterlockedMin(slots[id], (d < id ? b : id), old); a ^= old; }
  u = (uniforms[3].z << (max(uniforms[3].z, u) & 31));
  a += c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c = uint(min(int(id), int(2147483648u)));
    [branch] if (int((v * u)) >= int(i0)) { continue; }
    [branch] if (int((b << (d & 31))) >= int((b + id))) {
      [branch] if ((((b >> (c & 31)) ^ (c ^ 3722339626u)) & 1) == 0) {
        d ^= u;
        u = ((firstbithigh(v)) - uniforms[i0 & 3].w);
        c ^= id;
      } else {
        [branch] if (int(c) < int((a << (a & 31)))) { d += ((countbits(a)) >> ((int(c) >= int(u) ? d : c) & 31)); break; }
        v = uniforms[2].z;
      }
    }
  } }
  { uint t = c; c = d; d = t; }
  v = uniforms[u & 3].w;
  [branch] if ((uniforms[uniforms[3].z & 3].w & 3) != (uint(int(v) >> (v & 31)) & 3)) {
    array[(a % (id | 2)) & 3] = (reversebits(a));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int(raw.Load((v & 63) * 4)) < int((i0 | u))) {
        [branch] if ((id + b) < (firstbithigh(i0))) { array[d & 3] = uint(max(int(a), int((b / (uniforms[0].z | 1))))); break; }
        c ^= ((((b | v) ^ uint(max(int(d), int(v)))) & 1) == 0 ? (u ^ 4294967280u) : array[c & 3]);
      }
      d = (uint(abs(int(uint(min(int(id), int(4180480136u)))))));
      b += ((id / (4152672333u | 1)) - 681966294u);
    } }
  } else {
    v ^= uint(max(int((v >> (u & 31))), int((u | uniforms[0].z))));
    u = ((u << (2351151255u & 31)) < uniforms[1].z ? uniforms[uniforms[0].z & 3].w : (u - 1132725322u));
    [branch] if ((firstbithigh(c)) >= uint(min(int(b), int(id)))) {
      d = source[(-v) % 42].z;
      [forcecase] switch ((u >> (u & 31)) & 7) {
      default: {
        { uint t = b; b = a; a = t; }
        break;
      }
      case 0: {
        u ^= uint(int((v & u)) >> (min(v, v) & 31));
        break;
      }
      case 1:
      case 2: {
        u = (u >> (uint(min(int(v), int(3149426405u))) & 31));
        break;
      }
      }
      [forcecase] switch ((a + 1689349986u) & 7) {
      case 3:
      case 1: {
        v += v;
        d = ((a >> (c & 31)) % (921376732u | 2));
        break;
      }
      default:
      case 6: {
        d = (firstbithigh(id));
        break;
      }
      case 5: {
        c ^= max((d - 4242389144u), b);
        a += uint(int((uniforms[1].z ^ c)) >> (a & 31));
        break;
      }
      case 0: {
        v = ((v % (v | 2)) << (65u & 31));
        { uint t = b; b = d; d = t; }
        break;
      }
      }
      u += typed[(u + 2147483648u) & 63];
    } else {
      [branch] if (uniforms[3].z < (a << (v & 31))) { d += (array[c & 3] / (4294967295u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(uint(min(int(b), int(4294967280u)))) < int(uint(min(int(c), int(3903601124u))))) {
        { uint t = c; c = d; d = t; }
        d = (typed[d & 63] ^ uint(int(c) >> (2358494751u & 31)));
        [branch] if (c >= uint(max(int(u), int(c)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        [branch] if (id >= (d < uniforms[0].z ? a : d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= raw.Load((id & 63) * 4);
      }
      [branch] if (int((uniforms[2].z % (32u | 2))) >= int((uniforms[3].z * v))) { v ^= ((uniforms[0].z + 0u) + (u - 3701237776u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b = array[(d % (c | 2)) & 3];
    }
    a += (c & (b - id));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
